// SPDX-License-Identifier: GPL-2.0-or-later
// Lines, boxes and the viewport in the 640x350 mode, with the title opening's own cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/numeric/extended.h"
#include "services/platform/video_bios.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the screen that is not attribute 0.
Pixels lit_pixels() {
  Pixels out;
  const auto& g = pc::current_geometry();
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (pc::plane_get_pixel(x, y) != 0) out.insert({x, y});
  return out;
}

class Lines : public ::testing::Test {
 protected:
  void SetUp() override {
    test::boot();
    set_screen_mode(9);
  }
  void title_viewport() { set_viewport(ViewportCorners{3, 3, 636, 346}); }
};

TEST_F(Lines, PixelSelectionTakesTheFartherPixelAtHalfWay) {
  struct Case {
    float x1, y1, x2, y2;
    Pixels expected;
  };
  const std::vector<Case> cases = {
      {5, 5, 5, 5, {{5, 5}}},
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {2, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}}},
      {0, 1, 2, 0, {{0, 1}, {1, 0}, {2, 0}}},
      {0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SetUp();
    draw_line(LinePoint{c.x1, c.y1}, LinePoint{c.x2, c.y2}, 15);
    EXPECT_EQ(lit_pixels(), c.expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(Lines, PixelSelectionMatchesTheClosedFormForAllOctants) {
  // Pixel i of a shallow segment from (xs,ys) is (xs+i, ys + s*floor((2*i*dy + dx) / (2*dx))).
  for (int dy : {-7, -3, 0, 2, 5, 11}) {
    for (int dx : {1, 4, 9, 13}) {
      const int adx = dx * 3, ady = std::abs(dy), s = dy > 0 ? 1 : -1;
      if (adx < ady) continue;
      SetUp();
      draw_line(LinePoint{100, 100}, LinePoint{100.0f + static_cast<float>(adx), 100.0f + static_cast<float>(dy)}, 15);
      Pixels expected;
      for (int i = 0; i <= adx; ++i) expected.insert({100 + i, 100 + s * ((2 * i * ady + adx) / (2 * adx))});
      EXPECT_EQ(lit_pixels(), expected) << "dx " << adx << " dy " << dy;
    }
  }
}

TEST_F(Lines, TitleOpeningSegmentsClipAsOnTheEga) {
  struct Case {
    float x1, y1, x2, y2;
    std::pair<int, int> first, last;  // screen pixels of the drawn ends, left end first
  };
  const std::vector<Case> cases = {
      {0, 0, 639, 0, {3, 3}, {636, 3}},
      {100, 0, 639, 100, {103, 3}, {636, 102}},    // clipped y 101.89 rounds to 102
      {400, 0, 639, 400, {403, 3}, {608, 346}},    // right edge first, then the bottom edge
      {0, 344, 344, 199, {5, 346}, {347, 202}},
      {0, 639, 639, 199, {433, 346}, {636, 206}},  // the final pair's second line
  };
  for (const Case& c : cases) {
    SetUp();
    title_viewport();
    draw_line(LinePoint{c.x1, c.y1}, LinePoint{c.x2, c.y2}, 9);
    const Pixels lit = lit_pixels();
    ASSERT_FALSE(lit.empty());
    EXPECT_TRUE(lit.count(c.first)) << c.x1 << "," << c.y1;
    EXPECT_TRUE(lit.count(c.last)) << c.x2 << "," << c.y2;
    for (const auto& [x, y] : lit) {
      EXPECT_GE(x, c.first.first);
      EXPECT_LE(x, c.last.first);
    }
    EXPECT_EQ(viewport.last_x, static_cast<int>(c.x2));  // the end point as passed
    EXPECT_EQ(viewport.last_y, static_cast<int>(c.y2));
  }
}

TEST_F(Lines, SegmentsRightOfTheViewportVanishAndX633LeavesOnePixel) {
  title_viewport();
  draw_line(LinePoint{633, 0}, LinePoint{639, 633}, 9);
  EXPECT_EQ(lit_pixels(), (Pixels{{636, 3}}));
  SetUp();
  title_viewport();
  draw_line(LinePoint{634, 0}, LinePoint{639, 634}, 9);
  draw_line(LinePoint{639, 0}, LinePoint{639, 639}, 9);
  EXPECT_TRUE(lit_pixels().empty());
}

// A line that starts on a corner of the viewport and leaves it keeps the corner pixel: after a
// move onto an edge both ends can share an x, and the segment is then vertical and clamped.
// Ends straight out, diagonally out and out along either edge of each corner, near and far,
// in both graphics modes, with the whole screen and with absolute and relative viewports.
TEST_F(Lines, LinesLeavingFromEveryViewportCornerKeepTheCorner) {
  struct Frame {
    int mode;
    std::optional<ViewportCorners> corners;
    bool absolute;
  };
  const std::vector<Frame> frames = {
      {9, std::nullopt, false},      {9, ViewportCorners{32, 55, 38, 180}, true},
      {9, ViewportCorners{3, 3, 636, 346}, false}, {7, std::nullopt, false},
      {7, ViewportCorners{32, 55, 38, 180}, true}, {7, ViewportCorners{1, 2, 318, 197}, false},
  };
  // Offsets of the far end, as seen from the top-left corner (outward is negative); mirrored
  // for the other corners. The first two are the cases of (32,55)-(29,56) and
  // (639,349)-(1111,-5809) seen from their corners.
  const std::vector<std::pair<int, int>> outward = {
      {-3, 1},   {-472, 6158}, {-1, 0},     {0, -1},    {-1, -1},    {-5, -2},    {-2, -5},
      {-100, 0}, {0, -100},    {-997, -13}, {-13, -997}, {-3, 400},  {400, -3},   {-6158, 472},
      {-1, 2},   {2, -1},      {-7, 3},     {3, -7},    {-29, 1000}, {1000, -29}, {-4001, -4000},
  };
  for (const Frame& f : frames) {
    set_screen_mode(f.mode);
    set_viewport(f.corners, f.absolute);
    const Viewport v = viewport;
    const int corner_x[2] = {v.left, v.right}, corner_y[2] = {v.top, v.bottom};
    for (int cx = 0; cx < 2; ++cx)
      for (int cy = 0; cy < 2; ++cy)
        for (const auto& [ox, oy] : outward) {
          const int sx = cx ? -1 : 1, sy = cy ? -1 : 1;  // mirror the offsets for this corner
          const int x = corner_x[cx], y = corner_y[cy];
          for (bool corner_first : {true, false}) {
            pc::plane_fill_rect(0, 0, pc::current_geometry().width - 1, pc::current_geometry().height - 1, 0);
            const LinePoint corner{static_cast<float>(x - v.origin_x), static_cast<float>(y - v.origin_y)};
            const LinePoint far{static_cast<float>(x + sx * ox - v.origin_x), static_cast<float>(y + sy * oy - v.origin_y)};
            if (corner_first)
              draw_line(corner, far, 15);
            else
              draw_line(far, corner, 15);
            EXPECT_EQ(lit_pixels(), (Pixels{{x, y}}))
                << "mode " << f.mode << " corner (" << x << "," << y << ") end offset (" << sx * ox << ","
                << sy * oy << ")" << (corner_first ? "" : " drawn towards the corner");
          }
        }
    // Lines from each corner into the viewport reach across it and keep the corner too.
    for (int cx = 0; cx < 2; ++cx)
      for (int cy = 0; cy < 2; ++cy) {
        const int x = corner_x[cx], y = corner_y[cy], sx = cx ? -1 : 1, sy = cy ? -1 : 1;
        for (const auto& [ox, oy] : std::vector<std::pair<int, int>>{{5000, 0}, {0, 5000}, {5000, 5000}, {5000, 37}, {41, 5000}}) {
          pc::plane_fill_rect(0, 0, pc::current_geometry().width - 1, pc::current_geometry().height - 1, 0);
          draw_line(LinePoint{static_cast<float>(x - v.origin_x), static_cast<float>(y - v.origin_y)},
                    LinePoint{static_cast<float>(x + sx * ox - v.origin_x), static_cast<float>(y + sy * oy - v.origin_y)}, 15);
          const Pixels lit = lit_pixels();
          EXPECT_TRUE(lit.count({x, y})) << "mode " << f.mode << " corner (" << x << "," << y << ") into (" << ox << "," << oy << ")";
          bool reaches_far_edge = false;
          for (const auto& [px, py] : lit) {
            EXPECT_TRUE(v.left <= px && px <= v.right && v.top <= py && py <= v.bottom) << px << "," << py;
            reaches_far_edge |= px == corner_x[1 - cx] || py == corner_y[1 - cy];
          }
          EXPECT_TRUE(reaches_far_edge) << "mode " << f.mode << " corner (" << x << "," << y << ") into (" << ox << "," << oy << ")";
        }
      }
  }
}

// The clip as the rules give it, move by move in the extended format, each result stored as
// a float: the model the clip is checked against.
ClippedSegment extended_clip(const Viewport& v, int x1, int y1, int x2, int y2) {
  const float left = v.left, right = v.right, top = v.top, bottom = v.bottom;
  float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  float m = 0, b = 0;
  if (fx1 != fx2) {
    m = static_cast<float>(static_cast<Extended>(fy2 - fy1) / static_cast<Extended>(fx2 - fx1));
    b = static_cast<float>(static_cast<Extended>(fy1) - static_cast<Extended>(fx1) * m);
  }
  auto code = [&](float x, float y) { return (x < left) | (x > right) << 1 | (y < top) << 2 | (y > bottom) << 3; };
  for (int moves = 0; moves < 64; ++moves) {
    const int c1 = code(fx1, fy1), c2 = code(fx2, fy2);
    if ((c1 | c2) == 0 || (c1 & c2) != 0) {
      auto r = [](float f) { return static_cast<int>(round_half_even(static_cast<double>(f))); };
      return {(c1 | c2) == 0, r(fx1), r(fy1), r(fx2), r(fy2)};
    }
    float& x = c1 ? fx1 : fx2;
    float& y = c1 ? fy1 : fy2;
    if (fx1 == fx2)
      y = y < top ? top : bottom;
    else if (x < left || x > right)
      x = x < left ? left : right, y = static_cast<float>(static_cast<Extended>(x) * m + b);
    else
      y = y < top ? top : bottom, x = static_cast<float>((static_cast<Extended>(y) - b) / m);
  }
  ADD_FAILURE() << "the model's moves do not end";
  return {};
}

// The clip takes a shorter arithmetic than the extended format where its results are the
// same; every clip lands where the model puts it. Random segments with ends inside, beyond one
// edge and beyond corners, up to the largest magnitudes and the last whole numbers on either
// side of 2^14, in both directions; a third of them cross an edge exactly half-way between two
// pixels (through (edge, y + j + 1/2) or (x + j + 1/2, edge)), where the last bit of every
// step decides which way the end rounds.
TEST_F(Lines, ClipsLandWhereTheExtendedFormatPutsThem) {
  const std::vector<Viewport> frames = {
      {3, 3, 636, 346}, {0, 0, 639, 349}, {32, 55, 38, 180}, {1, 2, 318, 197}, {100, 20, 101, 300}};
  std::mt19937 random(20270102);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::vector<int> magnitudes = {700, 2000, 16383, 16384, 16385, 32767};
  int accepted = 0;
  for (const Viewport& f : frames) {
    viewport = f;
    for (int n = 0; n < 60000; ++n) {
      const int reach = magnitudes[static_cast<std::size_t>(n) % magnitudes.size()];
      const int ix = pick(f.left, f.right), iy = pick(f.top, f.bottom);
      int ox = pick(-reach, reach), oy = n % 3 == 0 ? pick(-reach, reach) : pick(f.top, f.bottom);
      if (n % 3 == 1) {
        const bool side = n % 2 == 0;  // a side edge, else the top or bottom edge
        const int d = side ? (pick(0, 1) ? f.left : f.right) - ix : (pick(0, 1) ? f.top : f.bottom) - iy;
        if (d == 0) continue;
        const int t = pick(1, std::max(1, reach / (2 * std::abs(d)))), j = pick(-3, 3);
        ox = side ? ix + 2 * d * t : ix + (2 * j + 1) * t;
        oy = side ? iy + (2 * j + 1) * t : iy + 2 * d * t;
      }
      const bool inside_first = n % 2 == 0;
      const int x1 = inside_first ? ix : ox, y1 = inside_first ? iy : oy;
      const int x2 = inside_first ? ox : ix, y2 = inside_first ? oy : iy;
      const ClippedSegment got = clip_segment(x1, y1, x2, y2), want = extended_clip(f, x1, y1, x2, y2);
      ASSERT_EQ(got.accepted, want.accepted) << x1 << "," << y1 << " - " << x2 << "," << y2;
      if (!want.accepted) continue;
      ++accepted;
      EXPECT_EQ(std::tie(got.x1, got.y1, got.x2, got.y2), std::tie(want.x1, want.y1, want.x2, want.y2))
          << x1 << "," << y1 << " - " << x2 << "," << y2 << " in " << f.left << "," << f.top << " - " << f.right
          << "," << f.bottom;
    }
  }
  EXPECT_GT(accepted, 150000);
}

TEST_F(Lines, WipeFillsExactlyTheViewportAndSparesTheFrame) {
  draw_line(LinePoint{0, 0}, LinePoint{639, 349}, 2, LineShape::box);
  draw_line(LinePoint{1, 1}, LinePoint{638, 348}, 10, LineShape::box);
  draw_line(LinePoint{2, 2}, LinePoint{637, 347}, 3, LineShape::box);
  title_viewport();
  draw_line(LinePoint{-10, -10}, LinePoint{700, 700}, 12, LineShape::filled_box);  // paint the inside
  draw_line(LinePoint{0, 0}, LinePoint{640, 480}, 0, LineShape::filled_box);
  for (int x = 3; x < 637; x += 7) {
    EXPECT_EQ(pc::plane_get_pixel(x, 0), 2);
    EXPECT_EQ(pc::plane_get_pixel(x, 1), 10);
    EXPECT_EQ(pc::plane_get_pixel(x, 2), 3);
    EXPECT_EQ(pc::plane_get_pixel(x, 349), 2);
  }
  for (int y = 3; y <= 346; y += 5) EXPECT_EQ(pc::plane_get_pixel(3, y), 0);
  EXPECT_EQ(pc::plane_get_pixel(636, 346), 0);
}

TEST_F(Lines, FilledBoxWhoseLeftColumnIsOutsideDrawsNothing) {
  title_viewport();
  // Screen x -7 lies left of the viewport: the left edge alone is rejected.
  draw_line(LinePoint{-10, 10}, LinePoint{50, 50}, 12, LineShape::filled_box);
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_F(Lines, BoxOutlineDrawsTheFourEdgesAndColoursAreAndedWithFifteen) {
  draw_line(LinePoint{10, 20}, LinePoint{30, 40}, 26, LineShape::box);  // 26 draws as 10
  EXPECT_EQ(pc::plane_get_pixel(10, 20), 10);
  EXPECT_EQ(pc::plane_get_pixel(30, 40), 10);
  EXPECT_EQ(pc::plane_get_pixel(20, 20), 10);
  EXPECT_EQ(pc::plane_get_pixel(10, 30), 10);
  EXPECT_EQ(pc::plane_get_pixel(20, 30), 0);
  draw_line(LinePoint{0, 0}, LinePoint{5, 0}, -1);
  EXPECT_EQ(pc::plane_get_pixel(3, 0), 15);
  draw_line(LinePoint{0, 2}, LinePoint{5, 2}, 16);
  EXPECT_EQ(pc::plane_get_pixel(3, 2), 0);
}

TEST_F(Lines, StyleRotatesFromBitFifteenAndRestartsPerSegment) {
  draw_line(LinePoint{0, 0}, LinePoint{15, 0}, 15, LineShape::line, std::uint16_t{0xAAAA});
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pc::plane_get_pixel(x, 0), x % 2 == 0 ? 15 : 0) << x;
}

TEST_F(Lines, ViewportCornersAreOrderedAndCheckedBeforeAnythingChanges) {
  set_viewport(ViewportCorners{636, 346, 3, 3});
  EXPECT_EQ(viewport.left, 3);
  EXPECT_EQ(viewport.bottom, 346);
  EXPECT_EQ(viewport.last_x, 317);  // the centre, relative to the origin
  EXPECT_EQ(viewport.last_y, 172);
  const Viewport before = viewport;
  EXPECT_EQ(test::error_of([] { set_viewport(ViewportCorners{3, 3, 3, 346}); }), 5u);
  EXPECT_EQ(test::error_of([] { set_viewport(ViewportCorners{3, 3, 640, 346}); }), 5u);
  EXPECT_EQ(test::error_of([] { set_viewport(ViewportCorners{-1, 3, 600, 346}); }), 5u);
  EXPECT_EQ(viewport.left, before.left);
  EXPECT_EQ(viewport.right, before.right);
  EXPECT_EQ(viewport.origin_x, before.origin_x);
}

TEST_F(Lines, ViewportFillAndBorder) {
  set_viewport(ViewportCorners{10, 10, 20, 20}, true, 4, 17);  // border 17 draws as 1
  EXPECT_EQ(pc::plane_get_pixel(15, 15), 4);
  EXPECT_EQ(pc::plane_get_pixel(9, 9), 1);
  EXPECT_EQ(pc::plane_get_pixel(21, 15), 1);
  EXPECT_EQ(pc::plane_get_pixel(15, 21), 1);
  EXPECT_EQ(pc::plane_get_pixel(22, 15), 0);
  // Absolute: drawing coordinates stay screen coordinates.
  draw_line(LinePoint{12, 12}, LinePoint{12, 12}, 15);
  EXPECT_EQ(pc::plane_get_pixel(12, 12), 15);
}

TEST_F(Lines, MapPointRoundsHalvesToEvenAndFlagsOverflow) {
  EXPECT_EQ(map_point(2.5f, 3.5f, false).x, 2);
  EXPECT_EQ(map_point(2.5f, 3.5f, false).y, 4);
  EXPECT_EQ(map_point(-0.5f, 0, false).x, 0);
  map_point(10, 10, false);
  const MappedPoint rel = map_point(5, -3, true);
  EXPECT_EQ(rel.x, 15);
  EXPECT_EQ(rel.y, 7);
  const MappedPoint far = map_point(40000, 0, false);
  EXPECT_EQ(far.x, -32768);
  EXPECT_FALSE(far.inside);
  EXPECT_EQ(test::error_of([] { check_pending_error(); }), 6u);
}

TEST_F(Lines, DrawingInTextModeIsError5) {
  set_screen_mode(0);
  EXPECT_EQ(test::error_of([] { draw_line(LinePoint{0, 0}, LinePoint{1, 1}, 1); }), 5u);
  EXPECT_EQ(test::error_of([] { set_viewport(std::nullopt); }), 5u);
}

}  // namespace
}  // namespace vornake
