// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/display/viewport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <utility>

#include "services/frame/frame.h"
#include "services/platform/host_port.h"
#include "services/platform/video_bios.h"

namespace vornake {

Viewport viewport;

namespace {

constexpr std::uint16_t solid = 0xFFFF;

void pace(pc::PacePoint point) { pc::host_pace(point); }

std::int16_t wrap16(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

// The style's bits, one per pixel: the pattern turns left before each pixel and the bit
// turned out of the top decides. Solid lines skip the bookkeeping.
template <bool styled>
struct StyleBits {
  std::uint16_t pattern;
  unsigned next() {
    if constexpr (!styled) {
      return 0xFF;
    } else {
      const bool on = pattern & 0x8000;
      pattern = static_cast<std::uint16_t>(pattern << 1 | pattern >> 15);
      return on ? 0xFF : 0x00;
    }
  }
};

// Walks the segment from (xs, ys), dx and dy its absolute extents, s the sign of its y
// direction, by the incremental form of the pixel selection rule. Pixel i of an x-major
// segment lies at ys + s * floor((2*i*dy + dx) / (2*dx)): `num` holds 2*i*dy + dx reduced
// below 2*dx, so the row steps exactly when the floor grows, at most once per pixel as
// dy <= dx (and the same with the axes exchanged). The minor-axis steps are taken without
// branches, as a line's steps follow no pattern a processor could guess. In an x-major
// segment the pixels of a row that share a byte gather in one mask, written once.
template <bool styled>
void walk_segment(int xs, int ys, int dx, int dy, int s, std::uint8_t colour, std::uint16_t style) {
  pc::MaskedWriter planes(colour);
  StyleBits<styled> bits{style};
  const int row_step = s * (display.current.width / 8);
  int row = ys * (display.current.width / 8);
  int x = xs;
  if (dx >= dy && dx > 0) {
    long long num = dx;
    const long long up = 2LL * dy, wrap = 2LL * dx;
    unsigned mask = 0;
    for (int i = 0; i <= dx; ++i) {
      mask |= (0x80u >> (x & 7)) & bits.next();
      num += up;
      const bool row_change = num >= wrap;
      if ((x & 7) == 7 || row_change || i == dx) {
        planes.write(static_cast<std::uint32_t>(row + (x >> 3)), static_cast<std::uint8_t>(mask));
        mask = 0;
      }
      num -= row_change ? wrap : 0;
      row += row_change ? row_step : 0;
      ++x;
    }
  } else {
    long long num = dy;
    const long long across = 2LL * dx, wrap = 2LL * dy;
    for (int j = 0; j <= dy; ++j) {
      planes.write(static_cast<std::uint32_t>(row + (x >> 3)), static_cast<std::uint8_t>((0x80u >> (x & 7)) & bits.next()));
      row += row_step;
      num += across;
      const bool column_change = dy > 0 && num >= wrap;
      num -= column_change ? wrap : 0;
      x += column_change ? 1 : 0;
    }
  }
}

// A solid segment as runs of the same rule: an x-major segment is a run of pixels on each of
// its dy + 1 rows, a y-major one a run on each of its dx + 1 columns. Row r of an x-major
// segment starts at pixel i_r = ceil((2r - 1) * dx / (2 * dy)), the first pixel whose
// 2*i*dy + dx reaches 2*r*dx (the same with the axes exchanged). The runs are written without
// branches on their lengths, which follow no pattern a processor could guess: a row run as
// the same number of masked byte writes on every row, a column run as Q pixels and one more
// whose mask is empty when the run is short.

// origin + floor((first + k * increase) / divisor) for k = 0, 1, 2, ..., each from one
// addition and one shift, without waiting for the quotient before it: with
// M = ceil(2^36 / divisor) and M * divisor = 2^36 + m (0 <= m < divisor), n * M / 2^36 is
// n / divisor + n * m / (divisor * 2^36), which stays below the next integer while
// n * m < 2^36. The segments divide by 2d, d their minor extent, numerators below 2d times
// their major extent plus one: with both extents at most 1023, n * m < 2046^2 * 1024 < 2^36.
struct StepQuotients {
  static constexpr int fraction_bits = 36;
  static constexpr int largest_extent = 1023;

  std::int64_t position;  // the quotient at hand, in units of 2^-36
  std::int64_t advance;   // increase * M

  StepQuotients(int origin, std::int64_t first, std::int64_t increase, std::int64_t divisor) {
    const std::int64_t scale = ((std::int64_t{1} << fraction_bits) + divisor - 1) / divisor;
    position = std::int64_t{origin} * (std::int64_t{1} << fraction_bits) + first * scale;
    advance = increase * scale;
  }
  std::ptrdiff_t value() const { return static_cast<std::ptrdiff_t>(position >> fraction_bits); }
  std::ptrdiff_t next() {
    position += advance;
    return value();
  }
  // floor(increase / divisor), from the same scale.
  std::int64_t whole_steps() const { return advance >> fraction_bits; }
};

// Row r of an x-major segment starts at pixel i_r = floor(n_r / 2dy) with
// n_r = (2r - 1) * dx + 2dy - 1, which grows by 2dx from row to row.
StepQuotients x_major_row_starts(int xs, int dx, int dy) { return {xs, dx + 2 * dy - 1, 2 * dx, 2 * dy}; }

// The rows of an x-major segment after its first: rows 1 to dy - 1 as short runs of `bytes`
// writes (0: any run through its whole bytes, for runs of 57 pixels or more, whose branches
// cost little beside them), then the last row to last_x.
template <int bytes>
void x_major_rows(const pc::VouchedWrites planes, std::uint32_t* line, std::ptrdiff_t step, StepQuotients starts,
                  int dy, std::ptrdiff_t last_x) {
  std::ptrdiff_t x = starts.value();
  for (std::uint32_t* const last = line + (dy - 1) * step; line != last;) {
    const std::ptrdiff_t next = starts.next();
    if constexpr (bytes == 2)
      planes.put_run_in_two(line, x, next - x);
    else if constexpr (bytes > 2)
      planes.put_short_run<bytes>(line, x, next - x);
    else
      planes.put_run(line, x, next - 1);
    x = next;
    line += step;
  }
  planes.put_run(line, x, last_x);
}

// The columns of a y-major segment between its first and its last, `columns` of them from
// `word`, the column's pixel `bits`. Column k starts at row j_k = ceil((2k - 1) * dy / 2dx);
// `e` = j_k * 2dx - (2k - 1) * dy is the rounding left over there, and with
// 2dy = Q * 2dx + R the column is Q + 1 pixels long while e < R, else Q. A column is written
// as Q pixels and one more whose mask is empty when the column is short, so that every
// column costs the same. The next column's pixel is the next bit, a rotation of the mask,
// in the next word after bit 0. Returns the last column's first word. `fixed_q`, where not
// 0, is Q known to the compiler, which then writes the columns out.
template <int fixed_q>
std::uint32_t* y_major_columns(const pc::VouchedWrites planes, std::uint32_t* word, std::uint32_t bits, int columns,
                               std::ptrdiff_t step, int Q, int R, int two_dx, int e) {
  if constexpr (fixed_q > 0) Q = fixed_q;
  for (int c = 0; c < columns; ++c) {
    const int t = e - R;
    const std::ptrdiff_t longer = -static_cast<std::ptrdiff_t>(t < 0);  // all ones or none
    const std::uint32_t keep = ~bits, set = planes.colour & bits;
    for (int k = 0; k < Q; ++k, word += step) *word = (*word & keep) | set;
    planes.put(word, bits & static_cast<std::uint32_t>(longer));
    word += (step & longer) + (bits & 1);
    bits = std::rotr(bits, 1);
    e = t < 0 ? t + two_dx : t;
  }
  return word;
}

// A y-major segment of one or two pixels a column, row by row: pixel j lies at
// x = xs + floor((2j * dx + dy) / 2dy), a quotient each, so that nothing waits on the row
// before. Cheaper than column runs when the columns are this short. The quotient carries the
// row as well, as a pixel number in display memory (8 * word + x): row * 8 is a whole number,
// so the floor is the row's pixel number plus the x, its word and bit one shift and one mask
// away, and a step to the next row costs nothing beyond the quotient's addition.
void y_major_rows(const pc::VouchedWrites planes, std::ptrdiff_t row, std::ptrdiff_t step, int xs, int dx, int dy) {
  static constexpr std::array<std::uint32_t, 8> keep = {~0x80808080u, ~0x40404040u, ~0x20202020u, ~0x10101010u,
                                                        ~0x08080808u, ~0x04040404u, ~0x02020202u, ~0x01010101u};
  std::array<std::uint32_t, 8> set{};
  for (std::size_t k = 0; k < 8; ++k) set[k] = planes.colour & ~keep[k];
  StepQuotients pixel{static_cast<int>(8 * row + xs), dy, 2 * dx, 2 * dy};
  pixel.advance += std::int64_t{8} * step << StepQuotients::fraction_bits;
  for (int j = dy + 1; j != 0; --j) {  // the pixel number may pass the memory's ends after the last
    const std::ptrdiff_t at = pixel.value();
    pixel.next();
    std::uint32_t& word = planes.words[at >> 3];
    word = (word & keep[static_cast<std::size_t>(at & 7)]) | set[static_cast<std::size_t>(at & 7)];
  }
}

// Returns false, having drawn nothing, when a write would fall outside display memory (or
// the segment is larger than the quotients' arithmetic covers), which only the per-pixel
// walker's checks handle.
bool walk_runs(int xs, int ys, int dx, int dy, int s, std::uint8_t colour) {
  pc::MaskedWriter writer(colour);
  const int bytes_per_row = display.current.width / 8;
  const int ye = ys + s * dy;
  // Beyond the last pixel a row run may write 7 empty masks.
  if (xs < 0 || std::min(ys, ye) < 0 || std::max(dx, dy) > StepQuotients::largest_extent ||
      !writer.holds(static_cast<long long>(std::min(ys, ye)) * bytes_per_row + (xs >> 3),
                    static_cast<long long>(std::max(ys, ye)) * bytes_per_row + ((xs + dx) >> 3) + 7))
    return false;
  const pc::VouchedWrites planes = writer.vouched();
  const std::ptrdiff_t step = s * bytes_per_row;
  const std::ptrdiff_t row = std::ptrdiff_t{ys} * bytes_per_row;  // the first end's row, as a word number
  std::uint32_t* const line = planes.words + row;
  if (dx >= dy && dy > 0) {
    const StepQuotients starts = x_major_row_starts(xs, dx, dy);
    planes.put_run(line, xs, starts.value() - 1);
    const std::int64_t Q = starts.whole_steps();
    const std::ptrdiff_t last_x = xs + dx;
    switch ((Q + 1 + 14) / 8) {  // the most bytes a run of Q + 1 pixels can touch
      case 2: x_major_rows<2>(planes, line + step, step, starts, dy, last_x); break;
      case 3: x_major_rows<3>(planes, line + step, step, starts, dy, last_x); break;
      case 4: x_major_rows<4>(planes, line + step, step, starts, dy, last_x); break;
      case 5: x_major_rows<5>(planes, line + step, step, starts, dy, last_x); break;
      case 6: x_major_rows<6>(planes, line + step, step, starts, dy, last_x); break;
      case 7: x_major_rows<7>(planes, line + step, step, starts, dy, last_x); break;
      case 8: x_major_rows<8>(planes, line + step, step, starts, dy, last_x); break;
      default: x_major_rows<0>(planes, line + step, step, starts, dy, last_x); break;
    }
  } else if (dx > 0 && dy < 3 * dx) {
    y_major_rows(planes, row, step, xs, dx, dy);
  } else if (dx > 0) {
    const int two_dx = 2 * dx, R = 2 * (dy % dx), Q = dy / dx;
    const int first = (dy + two_dx - 1) / two_dx;  // the first column's run
    const int e = first * two_dx - dy;
    planes.put_column(line + (xs >> 3), 0x80808080u >> (xs & 7), first, step);
    std::uint32_t* word = line + first * step + ((xs + 1) >> 3);
    const std::uint32_t bits = 0x80808080u >> ((xs + 1) & 7);
    switch (Q) {
      case 3: word = y_major_columns<3>(planes, word, bits, dx - 1, step, Q, R, two_dx, e); break;
      case 4: word = y_major_columns<4>(planes, word, bits, dx - 1, step, Q, R, two_dx, e); break;
      default: word = y_major_columns<0>(planes, word, bits, dx - 1, step, Q, R, two_dx, e); break;
    }
    // The last column from the first row whose pixel reaches it to the segment's end.
    const int last_first = ((two_dx - 1) * dy + two_dx - 1) / two_dx;
    planes.put_column(word, 0x80808080u >> ((xs + dx) & 7), dy + 1 - last_first, step);
  } else {
    planes.put_column(line + (xs >> 3), 0x80808080u >> (xs & 7), dy + 1, step);
  }
  return true;
}

// Draws the segment by the pixel selection rule: from the end with the smaller x (the second
// end when both x are equal), minor-axis steps where the exact line passes half-way or more.
void draw_segment(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t style) {
  int xs = x2, ys = y2, xe = x1, ye = y1;
  if (x1 < x2) {
    xs = x1;
    ys = y1;
    xe = x2;
    ye = y2;
  }
  const int s = ye > ys ? 1 : -1;
  const int dx = std::abs(xe - xs), dy = std::abs(ye - ys);
  if (style == solid && dy == 0) {
    pc::plane_fill_span(xs, xe, ys, colour);
    return;
  }
  if (style == solid) {
    if (!walk_runs(xs, ys, dx, dy, s, colour)) walk_segment<false>(xs, ys, dx, dy, s, colour, style);
  }
  else
    walk_segment<true>(xs, ys, dx, dy, s, colour, style);
}

void clip_and_draw(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t style) {
  const ClippedSegment c = clip_segment(x1, y1, x2, y2);
  if (c.accepted) draw_segment(c.x1, c.y1, c.x2, c.y2, colour, style);
}

void ordered_segment(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t style) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  clip_and_draw(x1, y1, x2, y2, colour, style);
}

void draw_filled_box(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t style) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const ClippedSegment left = clip_segment(x1, y1, x1, y2);
  if (!left.accepted) return;
  const int top_row = std::min(left.y1, left.y2), bottom_row = std::max(left.y1, left.y2);
  const ClippedSegment top = clip_segment(x1, top_row, x2, top_row);
  if (!top.accepted) return;
  const int from = std::min(top.x1, top.x2), to = std::max(top.x1, top.x2);
  pace(pc::PacePoint::area_fill);
  if (style == solid) {
    pc::plane_fill_rect(from, top_row, to, bottom_row, colour);
    return;
  }
  for (int y = top_row; y <= bottom_row; ++y) draw_segment(from, y, to, y, colour, style);
}

struct ScreenPoint {
  int x, y;
  bool inside;
};

// map_point's work, inlined into the drawing calls: a value as small as this returned from
// a call is put together in memory in parts and read back whole, a stall on every point.
inline ScreenPoint to_screen(float x, float y, bool relative) {
  double rx = round_half_even(static_cast<double>(x));
  double ry = round_half_even(static_cast<double>(y));
  if (relative) {
    rx += viewport.last_x;
    ry += viewport.last_y;
  }
  constexpr double lo = std::numeric_limits<std::int16_t>::min(), hi = std::numeric_limits<std::int16_t>::max();
  if (!(rx >= lo && rx <= hi && ry >= lo && ry <= hi)) {
    set_pending_numeric_error(6);
    return {-32768, -32768, false};
  }
  viewport.last_x = static_cast<std::int16_t>(rx);
  viewport.last_y = static_cast<std::int16_t>(ry);
  const std::int16_t px = wrap16(viewport.last_x + viewport.origin_x);
  const std::int16_t py = wrap16(viewport.last_y + viewport.origin_y);
  const bool inside = viewport.left <= px && px <= viewport.right && viewport.top <= py && py <= viewport.bottom;
  return {px, py, inside};
}

}  // namespace

MappedPoint map_point(float x, float y, bool relative) {
  const ScreenPoint p = to_screen(x, y, relative);
  return {static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y), p.inside};
}

void draw_line(const std::optional<LinePoint>& start, const LinePoint& end, Arg16 colour, LineShape shape,
               const std::optional<std::uint16_t>& style) {
  if (!display.current.graphics) raise_error(5);
  int sx, sy;
  if (start) {
    const ScreenPoint p = to_screen(start->x, start->y, start->relative);
    sx = p.x;
    sy = p.y;
  } else {
    sx = wrap16(viewport.last_x + viewport.origin_x);
    sy = wrap16(viewport.last_y + viewport.origin_y);
  }
  const ScreenPoint e = to_screen(end.x, end.y, end.relative);
  const std::uint8_t c = colour ? static_cast<std::uint8_t>(*colour & display.current.highest_attribute)
                                : display.draw_colour;
  const std::uint16_t pattern = style ? *style : solid;
  switch (shape) {
    case LineShape::line:
      clip_and_draw(sx, sy, e.x, e.y, c, pattern);
      break;
    case LineShape::box:
      ordered_segment(sx, sy, e.x, sy, c, pattern);
      ordered_segment(e.x, sy, e.x, e.y, c, pattern);
      ordered_segment(sx, e.y, e.x, e.y, c, pattern);
      ordered_segment(sx, sy, sx, e.y, c, pattern);
      break;
    case LineShape::filled_box:
      draw_filled_box(sx, sy, e.x, e.y, c, pattern);
      break;
  }
  pace(pc::PacePoint::line_drawn);
}

void set_viewport(std::optional<ViewportCorners> corners, bool absolute, Arg16 fill_colour, Arg16 border_colour) {
  if (!display.current.graphics) raise_error(5);
  const int width = display.current.width, height = display.current.height;
  int x1 = 0, y1 = 0, x2 = width - 1, y2 = height - 1;
  if (corners) {
    x1 = std::min(corners->x1, corners->x2);
    x2 = std::max(corners->x1, corners->x2);
    y1 = std::min(corners->y1, corners->y2);
    y2 = std::max(corners->y1, corners->y2);
    if (x1 == x2 || y1 == y2 || x1 < 0 || y1 < 0 || x2 >= width || y2 >= height) raise_error(5);
  } else {
    absolute = false;  // the whole screen, relative with origin (0,0)
  }
  viewport.left = static_cast<std::int16_t>(x1);
  viewport.top = static_cast<std::int16_t>(y1);
  viewport.right = static_cast<std::int16_t>(x2);
  viewport.bottom = static_cast<std::int16_t>(y2);
  if (absolute) {
    viewport.origin_x = viewport.origin_y = 0;
    viewport.extent_x = static_cast<std::int16_t>(width - 1);
    viewport.extent_y = static_cast<std::int16_t>(height - 1);
  } else {
    viewport.origin_x = static_cast<std::int16_t>(x1);
    viewport.origin_y = static_cast<std::int16_t>(y1);
    viewport.extent_x = static_cast<std::int16_t>(x2 - x1);
    viewport.extent_y = static_cast<std::int16_t>(y2 - y1);
  }
  const int highest = display.current.highest_attribute;
  if (fill_colour) fill_rect(x1, y1, x2, y2, static_cast<std::uint8_t>(*fill_colour & highest));
  if (border_colour) {
    const auto c = static_cast<std::uint8_t>(*border_colour & highest);
    auto column = [&](int x) {
      for (int y = std::max(y1 - 1, 0); y <= std::min(y2 + 1, height - 1); ++y) pc::plane_set_pixel(x, y, c);
    };
    auto row = [&](int y) { pc::plane_fill_span(std::max(x1 - 1, 0), std::min(x2 + 1, width - 1), y, c); };
    if (x1 - 1 >= 0) column(x1 - 1);
    if (y1 - 1 >= 0) row(y1 - 1);
    if (x2 + 1 < width) column(x2 + 1);
    if (y2 + 1 < height) row(y2 + 1);
  }
  centre_last_point();
}

void reset_viewport() {
  const int width = display.current.graphics ? display.current.width : 640;
  const int height = display.current.graphics ? display.current.height : 350;
  viewport.left = viewport.top = 0;
  viewport.right = static_cast<std::int16_t>(width - 1);
  viewport.bottom = static_cast<std::int16_t>(height - 1);
  viewport.origin_x = viewport.origin_y = 0;
  viewport.extent_x = viewport.right;
  viewport.extent_y = viewport.bottom;
  centre_last_point();
}

void centre_last_point() {
  viewport.last_x = static_cast<std::int16_t>((viewport.extent_x + 1) / 2);
  viewport.last_y = static_cast<std::int16_t>((viewport.extent_y + 1) / 2);
}

void fill_rect(int left, int top, int right, int bottom, std::uint8_t colour) {
  pace(pc::PacePoint::area_fill);
  pc::plane_fill_rect(left, top, right, bottom, colour);
}

}  // namespace vornake
