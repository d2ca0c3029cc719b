// SPDX-License-Identifier: GPL-2.0-or-later
// Lines, boxes and the viewport in the 640x350 mode, with the title opening's own cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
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

// A segment from inside the viewport to beyond its left or right edge alone is clipped in
// double precision, not in the extended format; the end moved onto the edge lies where the
// extended format puts it: m and b from the unclipped ends, y = edge * m + b, each stored as a
// float. Random segments with ends up to the largest magnitudes, the last whole numbers on
// either side of 2^14, and ends a hair from the edges, in both directions; half of them pass
// the edge exactly half-way between two rows, where a rounding of another kind would tell.
TEST_F(Lines, SideClipsLandWhereTheExtendedFormatPutsThem) {
  struct Frame {
    int left, top, right, bottom;
  };
  const std::vector<Frame> frames = {{3, 3, 636, 346}, {0, 0, 639, 349}, {32, 55, 38, 180}, {1, 2, 318, 197}};
  std::mt19937 random(20270102);
  auto extended_clip = [](int x1, int y1, int x2, int y2, int edge) {
    const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
    const float m = static_cast<float>(static_cast<Extended>(fy2 - fy1) / static_cast<Extended>(fx2 - fx1));
    const float b = static_cast<float>(static_cast<Extended>(fy1) - static_cast<Extended>(fx1) * m);
    const float y = static_cast<float>(static_cast<Extended>(edge) * m + b);
    return static_cast<int>(round_half_even(static_cast<double>(y)));
  };
  const std::vector<int> magnitudes = {700, 2000, 16383, 16384, 16385, 32767};
  int checked = 0;
  for (const Frame& f : frames) {
    viewport.left = static_cast<std::int16_t>(f.left), viewport.right = static_cast<std::int16_t>(f.right);
    viewport.top = static_cast<std::int16_t>(f.top), viewport.bottom = static_cast<std::int16_t>(f.bottom);
    for (int n = 0; n < 40000; ++n) {
      const int reach = magnitudes[static_cast<std::size_t>(n) % magnitudes.size()];
      std::uniform_int_distribution<int> inside_x(f.left, f.right), inside_y(f.top, f.bottom);
      std::uniform_int_distribution<int> far(-reach, reach);
      const int ix = inside_x(random), iy = inside_y(random);
      int ox = far(random), oy = n % 3 == 0 ? far(random) : inside_y(random);
      if (n % 2 == 1 && ix != f.left && ix != f.right) {
        // Through (edge, iy + j + 1/2) exactly, so that the last bit of every step decides
        // which way the end rounds: the far end at ix + 2 * d * t, iy + (2j + 1) * t.
        const int d = (n % 4 == 1 ? f.left : f.right) - ix;
        const int t = 1 + static_cast<int>(random() % static_cast<unsigned>(std::max(1, reach / (2 * std::abs(d)))));
        const int j = static_cast<int>(random() % 7) - 3;
        ox = ix + 2 * d * t;
        oy = iy + (2 * j + 1) * t;
      }
      if (n % 7 == 0) ox = n % 2 ? f.left - 1 : f.right + 1;                          // a hair beyond
      if (n % 11 == 0) oy = static_cast<int>(random() % 2) ? -reach + 1 : reach - 1;  // far up or down
      if (ox >= f.left && ox <= f.right) continue;
      const bool inside_first = n % 2 == 0;
      const int x1 = inside_first ? ix : ox, y1 = inside_first ? iy : oy;
      const int x2 = inside_first ? ox : ix, y2 = inside_first ? oy : iy;
      const int edge = ox < f.left ? f.left : f.right;
      const ClippedSegment c = clip_segment(x1, y1, x2, y2);
      ASSERT_TRUE(c.accepted) << x1 << "," << y1 << " - " << x2 << "," << y2;
      const int moved_x = inside_first ? c.x2 : c.x1, moved_y = inside_first ? c.y2 : c.y1;
      const int kept_x = inside_first ? c.x1 : c.x2, kept_y = inside_first ? c.y1 : c.y2;
      EXPECT_EQ(kept_x, ix);
      EXPECT_EQ(kept_y, iy);
      if (oy < f.top || oy > f.bottom) {
        // Beyond a corner: the end may move onto the top or bottom edge instead; it stays inside.
        EXPECT_TRUE(moved_x >= f.left && moved_x <= f.right && moved_y >= f.top && moved_y <= f.bottom);
        continue;
      }
      ++checked;
      EXPECT_EQ(moved_x, edge) << x1 << "," << y1 << " - " << x2 << "," << y2;
      EXPECT_EQ(moved_y, extended_clip(x1, y1, x2, y2, edge)) << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
  }
  EXPECT_GT(checked, 80000);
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
