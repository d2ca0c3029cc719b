// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_cells.h"

#include <algorithm>
#include <array>

#include "hosts/common/cp437.h"
#include "hosts/common/written_text.h"
#include "hosts/terminal/terminal_blocks.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::host {

void Cells::reset(int new_columns, int new_rows, const Cell& fill) {
  columns = std::max(new_columns, 0);
  rows = std::max(new_rows, 0);
  cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), fill);
}

void compose_text_screen(Cells& out, int top, int left) {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  const auto& video = pc::machine.video;
  std::array<std::uint32_t, 16> rgb{};
  for (std::size_t a = 0; a < 16; ++a) rgb[a] = pc::ega_colour_rgb(video.palette_registers[a], g.reading_200_line);
  for (int row = 0; row < g.rows && top + row < out.rows; ++row) {
    for (int col = 0; col < g.columns && left + col < out.columns; ++col) {
      const std::uint16_t word = pc::text_read_cell(video.visible_page, row, col);
      const auto character = static_cast<std::uint8_t>(word & 0xFF);
      const auto attribute = static_cast<std::uint8_t>(word >> 8);
      Cell& cell = out.at(top + row, left + col);
      cell.glyph = cp437_to_unicode(character);
      cell.blink = (attribute & 0x80) != 0;
      if (g.monochrome) {
        // The monochrome adapter: 70h is reverse video, foreground 0 is unseen, bit 3 bright.
        const bool inverse = (attribute & 0x77) == 0x70;
        const std::uint32_t on = (attribute & 0x08) ? 0xFFFFFF : 0xAAAAAA;
        cell.fg = inverse ? 0 : ((attribute & 0x07) ? on : 0);
        cell.bg = inverse ? 0xAAAAAA : 0;
      } else {
        cell.fg = rgb[attribute & 0x0F];
        cell.bg = rgb[attribute >> 4 & 0x07];
      }
    }
  }
}

PictureFit fit_picture(int frame_width, int frame_height, int columns, int rows) {
  int width = std::min(columns, frame_width);
  int height = std::min(rows * 2, frame_height);  // in half-cell pixels
  if (width <= 0 || height <= 0) return {0, 0};
  if (width * 3 > height * 4)
    width = height * 4 / 3;
  else
    height = width * 3 / 4;
  return {width, height / 2};
}

void compose_half_blocks(const pc::RgbFrame& frame, std::uint32_t background, Cells& out, int top, int left,
                         int columns, int rows) {
  if (columns <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) return;
  const int pixel_rows = rows * 2;
  auto sample = [&](int px, int py) {
    const int x0 = px * frame.width / columns, x1 = std::max(x0 + 1, (px + 1) * frame.width / columns);
    const int y0 = py * frame.height / pixel_rows, y1 = std::max(y0 + 1, (py + 1) * frame.height / pixel_rows);
    // A box holds at most a handful of colours (16 in the EGA modes); more are not counted.
    std::array<std::uint32_t, 16> colour{};
    std::array<int, 16> count{};
    std::size_t distinct = 0;
    for (int y = y0; y < y1 && y < frame.height; ++y) {
      const std::uint32_t* line = frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
      for (int x = x0; x < x1 && x < frame.width; ++x) {
        const std::uint32_t p = line[x];
        if (p == background) continue;
        std::size_t i = 0;
        while (i < distinct && colour[i] != p) ++i;
        if (i == distinct) {
          if (distinct == colour.size()) continue;
          colour[distinct++] = p;
        }
        ++count[i];
      }
    }
    if (distinct == 0) return background;
    std::size_t best = 0;
    for (std::size_t i = 1; i < distinct; ++i)
      if (count[i] > count[best]) best = i;
    return colour[best];
  };
  for (int row = 0; row < rows && top + row < out.rows; ++row) {
    for (int col = 0; col < columns && left + col < out.columns; ++col) {
      Cell& cell = out.at(top + row, left + col);
      cell.glyph = upper_half_block;
      cell.fg = sample(col, row * 2);
      cell.bg = sample(col, row * 2 + 1);
      cell.blink = false;
    }
  }
}

void overlay_captions(const pc::RgbFrame& frame, std::uint32_t background, Cells& out, int top, int left,
                      int columns, int rows) {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  if (!g.graphics || columns <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) return;
  const int cell_w = frame.width / g.columns, cell_h = frame.height / g.rows;
  auto glyph_colour = [&](int r, int c) {
    // The commonest pixel of the text cell that is not the background.
    std::array<std::uint32_t, 16> colour{};
    std::array<int, 16> count{};
    std::size_t distinct = 0;
    for (int y = r * cell_h; y < (r + 1) * cell_h; ++y)
      for (int x = c * cell_w; x < (c + 1) * cell_w; ++x) {
        const std::uint32_t p =
            frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)];
        if (p == background) continue;
        std::size_t i = 0;
        while (i < distinct && colour[i] != p) ++i;
        if (i == distinct) {
          if (distinct == colour.size()) continue;
          colour[distinct++] = p;
        }
        ++count[i];
      }
    std::size_t best = 0;
    for (std::size_t i = 1; i < distinct; ++i)
      if (count[i] > count[best]) best = i;
    return distinct ? colour[best] : std::uint32_t{0xFFFFFF};
  };
  auto blank = [](std::uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; };
  for (int r = 0; r < g.rows; ++r) {
    const int row = top + r * rows / g.rows;
    if (row >= out.rows) break;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(g.columns));
    for (int c = 0; c < g.columns; ++c)
      line[static_cast<std::size_t>(c)] = written_character(r, c);
    // A caption (characters with at most single blanks between them) is written whole from
    // where its first character falls, so a squeezed row keeps its words.
    for (int c = 0; c < g.columns;) {
      if (blank(line[static_cast<std::size_t>(c)])) {
        ++c;
        continue;
      }
      int end = c;
      while (end + 1 < g.columns && (!blank(line[static_cast<std::size_t>(end + 1)]) ||
                                     (end + 2 < g.columns && !blank(line[static_cast<std::size_t>(end + 2)]))))
        ++end;
      const int start_col = left + c * columns / g.columns;
      for (int i = c; i <= end; ++i) {
        const int col = start_col + (i - c);
        if (col >= out.columns) break;
        Cell& cell = out.at(row, col);
        const std::uint8_t ch = line[static_cast<std::size_t>(i)];
        cell.glyph = blank(ch) ? U' ' : cp437_to_unicode(ch);
        cell.fg = blank(ch) ? background : glyph_colour(r, i);
        cell.bg = background;
        cell.blink = false;
      }
      c = end + 1;
    }
  }
}

void erase_written_text(pc::RgbFrame& frame, std::uint32_t background) {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  if (!g.graphics || frame.width <= 0 || frame.height <= 0) return;
  const int cell_w = frame.width / g.columns, cell_h = frame.height / g.rows;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      if (written_character(r, c) == 0) continue;
      for (int y = r * cell_h; y < (r + 1) * cell_h; ++y)
        std::fill_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width + c * cell_w, cell_w, background);
    }
}

bool glyphs_too_coarse(int frame_width, int frame_height, int parts_across, int parts_down) {
  return parts_across * 2 < frame_width || parts_down * 2 < frame_height;
}

void fit_text_rows(const Cells& screen, int rows, int follow_row, int& first_row, Cells& out,
                   std::vector<int>& shown_rows) {
  auto blank_row = [&screen](int row) {
    const Cell& first = screen.at(row, 0);
    for (int col = 0; col < screen.columns; ++col) {
      const Cell& c = screen.at(row, col);
      if ((c.glyph != U' ' && c.glyph != 0 && c.glyph != U'\u00A0') || c.bg != first.bg || c.blink) return false;
    }
    return true;
  };
  std::vector<int> kept;
  for (int row = 0; row < screen.rows; ++row) kept.push_back(row);
  for (int row = screen.rows - 1; row >= 0 && static_cast<int>(kept.size()) > rows; --row)
    if (blank_row(row)) kept.erase(kept.begin() + row);
  shown_rows.clear();
  const int count = static_cast<int>(kept.size());
  if (count <= rows) {
    shown_rows = kept;
  } else {
    const int window = std::max(rows - 1, 0);
    // The window holds the followed row, or the kept row nearest above it.
    int follow = 0;
    for (int i = 0; i < count; ++i)
      if (kept[static_cast<std::size_t>(i)] <= follow_row) follow = i;
    first_row = std::clamp(first_row, 0, count - window);
    if (follow < first_row) first_row = follow;
    if (follow >= first_row + window) first_row = follow - window + 1;
    for (int i = 0; i < window; ++i) shown_rows.push_back(kept[static_cast<std::size_t>(first_row + i)]);
    shown_rows.push_back(-1);
  }
  for (std::size_t i = 0; i < shown_rows.size() && static_cast<int>(i) < out.rows; ++i) {
    const int from = shown_rows[i];
    if (from < 0) continue;
    for (int col = 0; col < screen.columns && col < out.columns; ++col)
      out.at(static_cast<int>(i), col) = screen.at(from, col);
  }
  if (!shown_rows.empty() && shown_rows.back() == -1) {
    // Which screen rows are out of view, as 1-based ranges.
    std::string hidden;
    std::vector<bool> seen(static_cast<std::size_t>(screen.rows), false);
    for (const int r : shown_rows)
      if (r >= 0) seen[static_cast<std::size_t>(r)] = true;
    for (int r = 0; r < screen.rows;) {
      if (seen[static_cast<std::size_t>(r)] || blank_row(r)) {
        ++r;
        continue;
      }
      int end = r;
      while (end + 1 < screen.rows && !seen[static_cast<std::size_t>(end + 1)]) ++end;
      hidden += (hidden.empty() ? "" : ", ") + std::to_string(r + 1) + (end > r ? "-" + std::to_string(end + 1) : "");
      r = end + 1;
    }
    const std::string line = "Rows " + hidden + " of " + std::to_string(screen.rows) + " hidden (terminal " +
                             std::to_string(out.columns) + "x" + std::to_string(out.rows) + ")";
    const int row = static_cast<int>(shown_rows.size()) - 1;
    if (row < out.rows) {
      std::size_t at = 0;
      for (int col = 0; col < out.columns && at < line.size(); ++col) out.at(row, col) = Cell{static_cast<char32_t>(line[at++])};
    }
  }
}

void compose_notice(Cells& out, const std::vector<std::string>& lines) {
  const int count = static_cast<int>(lines.size());
  const int first = std::max(0, (out.rows - count) / 2);
  for (int i = 0; i < count && first + i < out.rows; ++i) {
    std::vector<char32_t> text;
    for (std::size_t at = 0; at < lines[static_cast<std::size_t>(i)].size();) {
      std::size_t length = 0;
      const char32_t c = utf8_decode(lines[static_cast<std::size_t>(i)], at, length);
      text.push_back(length ? c : U'?');
      at += length ? length : 1;
    }
    const int width = std::min(static_cast<int>(text.size()), out.columns);
    const int left = (out.columns - width) / 2;
    for (int c = 0; c < width; ++c) out.at(first + i, left + c) = Cell{text[static_cast<std::size_t>(c)]};
  }
}

// A picture cell with pane_colour in the form that has it as the background (the terminal
// has only a default background to set): a cell of that colour alone is a blank, keeping the
// foreground in force; a block of it in front is the block of the other parts, colours swapped.
Cell with_pane_colour_behind(const Cell& want, const Cell* in_force) {
  Cell c = want;
  if (want.fg != pane_colour) return c;
  if (want.bg == pane_colour) {
    c.glyph = U' ';
    c.fg = in_force && in_force->fg != pane_colour ? in_force->fg : default_colour;
    return c;
  }
  const BlockMask mask = want.glyph == 0 ? BlockMask{0} : block_mask(want.glyph);
  if (mask == not_a_block) return c;  // a letter: cannot be turned round
  c.glyph = block_glyph(static_cast<BlockMask>(~mask & block_all));
  c.fg = want.bg;
  c.bg = pane_colour;
  return c;
}

// A half-block cell in the form that needs the fewest colour changes from those in force:
// the upper half block, the lower one with the colours swapped, or for one colour a blank in
// that background or a full block in that foreground. All show the same two halves.
// `run_follows`: the next cell written is a one-coloured cell of the same colour too, so a
// new background pays for itself in the blanks after it.
// A picture's block cell of two colours likewise: it or the block of the other parts with
// the colours swapped, whichever keeps more of the colours in force.
Cell cheapest_form(const Cell& want, const Cell* in_force, bool run_follows) {
  if (want.fg == pane_colour || want.bg == pane_colour) return with_pane_colour_behind(want, in_force);
  if (want.fg == default_colour || want.bg == default_colour) return want;
  if (want.any_form && want.glyph != upper_half_block && in_force && want.fg != want.bg &&
      block_mask(want.glyph) != not_a_block) {
    const int as_is = (in_force->fg != want.fg) + (in_force->bg != want.bg);
    const int swapped = (in_force->fg != want.bg) + (in_force->bg != want.fg);
    if (swapped >= as_is) return want;
    Cell c = want;
    c.glyph = block_glyph(static_cast<BlockMask>(~block_mask(want.glyph) & block_all));
    c.fg = want.bg;
    c.bg = want.fg;
    return c;
  }
  if (want.glyph != upper_half_block) return want;
  const std::uint32_t upper = want.fg, lower = want.bg;
  Cell c = want;
  if (upper == lower) {
    if (in_force && in_force->fg == upper && in_force->bg != upper && !run_follows) {
      c.glyph = full_block;
      c.bg = in_force->bg;
    } else {
      c.glyph = U' ';
      if (in_force) c.fg = in_force->fg;
    }
    return c;
  }
  if (!in_force) return c;
  const int as_upper = (in_force->fg != upper) + (in_force->bg != lower);
  const int as_lower = (in_force->fg != lower) + (in_force->bg != upper);
  if (as_lower < as_upper) {
    c.glyph = lower_half_block;
    c.fg = lower;
    c.bg = upper;
  }
  return c;
}

std::string paint_changes(const Cells& shown, const Cells& wanted, const TerminalCodes& codes, bool keep_last_cell) {
  std::string out;
  int cursor_row = -1, cursor_col = -1;  // where the terminal's cursor is, -1 when not known
  Cell in_force;                         // the colours in force, when known
  bool known = false;
  const bool colours = codes.draws_colours();
  for (int row = 0; row < wanted.rows; ++row) {
    for (int col = 0; col < wanted.columns; ++col) {
      const Cell& want = wanted.at(row, col);
      if (want == shown.at(row, col)) continue;
      if (keep_last_cell && row == wanted.rows - 1 && col == wanted.columns - 1) continue;
      if (row == cursor_row && col > cursor_col) out += codes.move_right(row, cursor_col, col);
      else if (row != cursor_row || col != cursor_col) out += codes.move(row, col);
      const bool one_colour = want.glyph == upper_half_block && want.fg == want.bg;
      const bool run_follows = one_colour && col + 1 < wanted.columns && wanted.at(row, col + 1) == want &&
                               !(shown.at(row, col + 1) == want);
      const Cell written = colours ? cheapest_form(want, known ? &in_force : nullptr, run_follows) : want;
      out += codes.attributes(written, known ? &in_force : nullptr);
      in_force = written;
      known = true;
      out += utf8_encode(written.glyph == 0 ? U' ' : written.glyph);
      cursor_row = row;
      cursor_col = col + 1;
      if (cursor_col >= wanted.columns) cursor_row = -1;  // a wrap may be pending
    }
  }
  if (!out.empty()) out += codes.reset_attributes();
  return out;
}

std::string text_screen_lines(const Cells& text, int cursor_row, const TerminalCodes& codes) {
  auto blank = [](const Cell& c) { return (c.glyph == U' ' || c.glyph == 0 || c.glyph == U'\u00A0') && c.bg == 0; };
  int last_row = -1;
  for (int row = 0; row < text.rows; ++row)
    for (int col = 0; col < text.columns; ++col)
      if (!blank(text.at(row, col))) last_row = row;
  const int count = std::min(text.rows, std::max(last_row + 1, cursor_row));
  std::string out;
  for (int row = 0; row < count; ++row) {
    int end = text.columns;
    while (end > 0 && blank(text.at(row, end - 1))) --end;
    const Cell* attributes = nullptr;
    for (int col = 0; col < end; ++col) {
      const Cell& cell = text.at(row, col);
      out += codes.attributes(cell, attributes);
      attributes = &cell;
      out += utf8_encode(cell.glyph == 0 ? U' ' : cell.glyph);
    }
    if (end > 0) out += codes.reset_attributes();
    out += '\n';
  }
  return out;
}

}  // namespace vornake::host
