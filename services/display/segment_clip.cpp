// SPDX-License-Identifier: GPL-2.0-or-later
// The clip of a segment to the viewport: ends outside are moved onto the edges they lie
// beyond, along the unclipped segment's slope m and intercept b, in the coprocessor's extended
// format with each result stored as a 32-bit float.
#include <cstdint>
#include <cstring>

#include "services/display/viewport.h"
#include "services/numeric/extended.h"

namespace vornake {
namespace {

int round_to_int(float value) { return static_cast<int>(round_half_even(static_cast<double>(value))); }

// The rules' arithmetic: extended-precision intermediates, each result rounded to a float.
struct ExtendedSteps {
  static float slope(float dy, float dx) { return static_cast<float>(static_cast<Extended>(dy) / static_cast<Extended>(dx)); }
  static float intercept(float x, float y, float m) {
    return static_cast<float>(static_cast<Extended>(y) - static_cast<Extended>(x) * m);
  }
  static float y_at(float edge, float m, float b) { return static_cast<float>(static_cast<Extended>(edge) * m + b); }
  static bool x_at(float edge, float m, float b, float& x) {
    x = static_cast<float>((static_cast<Extended>(edge) - b) / m);
    return true;
  }
};

// The same results from double precision, for segments whose coordinates all lie below 2^14
// in magnitude. The slope, a quotient of two floats, rounds to the same float from a double
// as from an extended quotient (each carries more than twice a float's 24 bits and two). The
// products and sums behind b, the y on a side edge and the numerator of the x on the top or
// bottom edge are multiples of m's last bit below 2^53 of them: exact in both formats, each is
// rounded once, when stored. The x on the top or bottom edge is a quotient rounded twice, to
// 64 or 53 bits and then to 24: the two agree unless the exact quotient lies within a double's
// last bit of half-way between two floats, and there the double arithmetic leaves the
// segment to the extended one.
struct DoubleSteps {
  static constexpr int exact_below = 1 << 14;
  static float slope(float dy, float dx) { return dy / dx; }
  static float intercept(float x, float y, float m) {
    return static_cast<float>(static_cast<double>(y) - static_cast<double>(x) * static_cast<double>(m));
  }
  static float y_at(float edge, float m, float b) {
    return static_cast<float>(static_cast<double>(edge) * static_cast<double>(m) + static_cast<double>(b));
  }
  static bool x_at(float edge, float m, float b, float& x) {
    const double q = (static_cast<double>(edge) - static_cast<double>(b)) / static_cast<double>(m);
    // Far from 0 and infinity the float keeps the double's top 24 bits; the 29 below decide
    // its rounding, and within one of exactly half-way the exact quotient may lie either side.
    const double magnitude = q < 0 ? -q : q;
    if (q != 0 && !(magnitude > 0x1p-60 && magnitude < 0x1p60)) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    const std::uint64_t below = bits & ((std::uint64_t{1} << 29) - 1);
    const std::uint64_t half = std::uint64_t{1} << 28;
    if (below + 1 >= half && below <= half + 1) return false;
    x = static_cast<float>(q);
    return true;
  }
};

// The moves, an end at a time: the end at (x, y) goes onto the first edge it lies beyond, in
// the order left, right, top, bottom; a segment whose ends share an x is vertical and its y is
// clamped. The test for a vertical segment is made on the current ends at every move (a move
// onto the left or right edge can give a sloped segment's ends the same x). Returns false
// where the arithmetic cannot decide the segment.
template <class Steps>
bool clip_with(int x1, int y1, int x2, int y2, ClippedSegment& out) {
  const Viewport& v = viewport;
  const float left = v.left, right = v.right, top = v.top, bottom = v.bottom;
  float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  float m = 0, b = 0;
  if (fx1 != fx2) {
    m = Steps::slope(fy2 - fy1, fx2 - fx1);
    b = Steps::intercept(fx1, fy1, m);
  }
  auto outcode = [&](float x, float y) {
    int code = x < left ? 1 : (x > right ? 2 : 0);
    if (y < top) code += 4;
    if (y > bottom) code += 8;
    return code;
  };
  bool accepted = false;
  // Once both ends share an x the segment's y is clamped, so the loop ends within a few
  // moves. The bound is a guard the loop does not reach.
  for (int moves = 0; moves < 16; ++moves) {
    const int c1 = outcode(fx1, fy1), c2 = outcode(fx2, fy2);
    if (c1 == 0 && c2 == 0) {
      accepted = true;
      break;
    }
    if (c1 & c2) break;
    float& x = c1 != 0 ? fx1 : fx2;
    float& y = c1 != 0 ? fy1 : fy2;
    if (fx1 == fx2) {
      if (y < top) y = top;
      if (y > bottom) y = bottom;
    } else if (x < left) {
      x = left;
      y = Steps::y_at(left, m, b);
    } else if (x > right) {
      x = right;
      y = Steps::y_at(right, m, b);
    } else if (y < top) {
      if (!Steps::x_at(top, m, b, x)) return false;
      y = top;
    } else if (y > bottom) {
      if (!Steps::x_at(bottom, m, b, x)) return false;
      y = bottom;
    }
  }
  out = {accepted, round_to_int(fx1), round_to_int(fy1), round_to_int(fx2), round_to_int(fy2)};
  return true;
}

}  // namespace

ClippedSegment clip_segment(int x1, int y1, int x2, int y2) {
  const Viewport& v = viewport;
  auto inside = [&](int x, int y) { return v.left <= x && x <= v.right && v.top <= y && y <= v.bottom; };
  if (inside(x1, y1) && inside(x2, y2)) return {true, x1, y1, x2, y2};
  ClippedSegment c;
  auto small = [](int value) { return value > -DoubleSteps::exact_below && value < DoubleSteps::exact_below; };
  if (small(x1) && small(y1) && small(x2) && small(y2) && clip_with<DoubleSteps>(x1, y1, x2, y2, c)) return c;
  clip_with<ExtendedSteps>(x1, y1, x2, y2, c);
  return c;
}

}  // namespace vornake
