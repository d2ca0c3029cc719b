// SPDX-License-Identifier: GPL-2.0-or-later
// Lines and viewport in the graphics modes: the clip rectangle, the coordinate origin, the
// last point, and line, box and filled-box drawing.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>

#include "services/display/display.h"

namespace vornake {

struct Viewport {
  std::int16_t left = 0, top = 0, right = 639, bottom = 349;  // inclusive, screen pixels
  std::int16_t origin_x = 0, origin_y = 0;
  std::int16_t extent_x = 639, extent_y = 349;
  std::int16_t last_x = 320, last_y = 175;  // relative to the origin
};

extern Viewport viewport;

// A point as a statement passes it: single-precision coordinates, optionally relative to
// the last point.
struct LinePoint {
  float x;
  float y;
  bool relative = false;
};

enum class LineShape { line, box, filled_box };

struct ViewportCorners {
  std::int16_t x1, y1, x2, y2;
};

void draw_line(const std::optional<LinePoint>& start, const LinePoint& end, Arg16 colour = omitted,
               LineShape shape = LineShape::line, const std::optional<std::uint16_t>& style = std::nullopt);
void set_viewport(std::optional<ViewportCorners> corners, bool absolute = false, Arg16 fill_colour = omitted,
                  Arg16 border_colour = omitted);

struct MappedPoint {
  std::int16_t x, y;  // screen pixel
  bool inside;
};
// User coordinates to a screen pixel; updates the last point. A coordinate that does not fit
// 16 bits makes error 6 pending and gives (-32768, -32768).
MappedPoint map_point(float x, float y, bool relative);
void reset_viewport();
void centre_last_point();
// Every pixel of the rectangle (screen pixels, corners in order, not clipped) gets `colour`.
void fill_rect(int left, int top, int right, int bottom, std::uint8_t colour);

struct ClippedSegment {
  bool accepted;
  int x1, y1, x2, y2;
};
ClippedSegment clip_segment(int x1, int y1, int x2, int y2);

// Rounds to the nearest integer, an exact half to the even neighbour. Inline: the clip and
// the mapping of every point round with it.
inline double round_half_even(double value) {
  // Below 2^52 the sum with 2^52 has no bits below the units: the addition rounds to the
  // nearest integer, a half to the even one, and taking 2^52 away again is exact. Larger
  // magnitudes, infinities and NaN are their own rounding.
  constexpr double units = 4503599627370496.0;  // 2^52
  const double magnitude = std::fabs(value);
  if (!(magnitude < units)) return value;
  return std::copysign((magnitude + units) - units, value);
}

}  // namespace vornake
