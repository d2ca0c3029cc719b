// SPDX-License-Identifier: GPL-2.0-or-later
// The line walker that writes whole bytes through the graphics controller gives every pixel
// the plain per-pixel reading of the rules gives: the clip, then pixel i of the segment from
// the closed form, one plane_set_pixel each, styled bit by bit. Many generated segments in
// every direction, over a screen of arbitrary attributes, in both graphics modes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

// Pixel selection in its closed form, drawn pixel by pixel.
void reference_segment(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t style) {
  const ClippedSegment c = clip_segment(x1, y1, x2, y2);
  if (!c.accepted) return;
  int xs = c.x2, ys = c.y2, xe = c.x1, ye = c.y1;
  if (c.x1 < c.x2) xs = c.x1, ys = c.y1, xe = c.x2, ye = c.y2;
  const int s = ye > ys ? 1 : -1;
  const long long dx = std::abs(xe - xs), dy = std::abs(ye - ys);
  std::uint16_t pattern = style;
  auto plot = [&](long long x, long long y) {
    const bool on = pattern & 0x8000;
    pattern = static_cast<std::uint16_t>(pattern << 1 | pattern >> 15);
    if (on) pc::plane_set_pixel(static_cast<int>(x), static_cast<int>(y), colour);
  };
  if (dx >= dy && dx > 0)
    for (long long i = 0; i <= dx; ++i) plot(xs + i, ys + s * ((2 * i * dy + dx) / (2 * dx)));
  else
    for (long long j = 0; j <= dy; ++j) plot(xs + (dy == 0 ? 0 : (2 * j * dx + dy) / (2 * dy)), ys + s * j);
}

using Planes = decltype(pc::VideoHardware::planes);

const Planes& planes_now() { return pc::machine.video.planes; }
void restore_planes(const Planes& planes) { pc::machine.video.planes = planes; }

void scramble(std::mt19937& random) {
  std::uint32_t* words = pc::machine.video.planes.words();
  for (std::size_t i = 0; i < pc::PlaneMemory::plane_bytes; ++i) words[i] = static_cast<std::uint32_t>(random());
}

TEST(SegmentWalk, EveryPixelAsTheClosedFormDrawsIt) {
  struct Case {
    int mode;
    bool viewport;  // the title's relative viewport, or the whole screen
  };
  const Case cases[] = {{9, false}, {9, true}, {7, false}, {7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.viewport ? " in the viewport" : ""));
    test::boot();
    set_screen_mode(c.mode);
    if (c.viewport) {
      const auto right = static_cast<std::int16_t>(36 + display.current.width / 2);
      const auto bottom = static_cast<std::int16_t>(3 + display.current.height / 2);
      set_viewport(ViewportCorners{3, 3, right, bottom});
    }
    std::mt19937 random(static_cast<unsigned>(c.mode * 2 + c.viewport));
    const int w = display.current.width, h = display.current.height;
    std::uniform_int_distribution<int> x_of(-w / 4, w + w / 4), y_of(-h / 4, h + h / 4), short_step(-20, 20);
    const std::uint16_t styles[] = {0xFFFF, 0xAAAA, 0xF0F0, 0x8001, 0x0000, 0x7FFE};
    int mismatched = 0;
    scramble(random);  // each segment is drawn over what the ones before left
    for (int n = 0; n < 400 && mismatched == 0; ++n) {
      const Planes before = planes_now();
      int x1 = x_of(random), y1 = y_of(random), x2, y2;
      if (n % 3 == 0) {  // short segments, where the byte boundaries and octants matter most
        x2 = x1 + short_step(random);
        y2 = y1 + short_step(random);
      } else {
        x2 = x_of(random);
        y2 = y_of(random);
      }
      const auto colour = static_cast<std::uint8_t>(random() & 15);
      const std::uint16_t style = styles[random() % std::size(styles)];
      const int ox = viewport.origin_x, oy = viewport.origin_y;
      draw_line(LinePoint{static_cast<float>(x1 - ox), static_cast<float>(y1 - oy)},
                LinePoint{static_cast<float>(x2 - ox), static_cast<float>(y2 - oy)}, colour, LineShape::line, style);
      const Planes walked = planes_now();
      restore_planes(before);
      reference_segment(x1, y1, x2, y2, colour, style);
      if (planes_now() != walked) {
        ++mismatched;
        ADD_FAILURE() << "segment (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") colour " << int{colour}
                      << " style " << std::hex << style;
      }
    }
  }
}

// Solid segments whose runs are all of one length or alternate between two (dx a multiple of
// dy, or one off it, and the same for y-major), from every bit of a byte, and ones that end
// at the right edge or in the last row, where a run's empty writes pass the row's end.
TEST(SegmentWalk, RunLengthsAtTheirBoundaries) {
  test::boot();
  set_screen_mode(9);
  std::mt19937 random(7);
  scramble(random);
  struct Extent {
    int dx, dy;
  };
  const Extent extents[] = {{8, 8},  {16, 8},  {17, 8}, {15, 8}, {3, 1},  {57, 1}, {56, 1}, {58, 1},
                            {60, 2}, {113, 2}, {8, 16}, {8, 17}, {8, 15}, {1, 3},  {2, 91}, {0, 40}};
  int mismatched = 0;
  for (const Extent& e : extents) {
    for (int start = 0; start < 8 && mismatched == 0; ++start) {
      for (const int s : {1, -1}) {
        const int x1 = 200 + start, y1 = 170;
        const int ends[][4] = {{x1, y1, x1 + e.dx, y1 + s * e.dy}, {639 - e.dx, 349 - e.dy, 639, 349},
                               {639 - e.dx, e.dy, 639, 0}};
        for (const auto& end : ends) {
          const Planes before = planes_now();
          draw_line(LinePoint{static_cast<float>(end[0]), static_cast<float>(end[1])},
                    LinePoint{static_cast<float>(end[2]), static_cast<float>(end[3])}, 6);
          const Planes walked = planes_now();
          restore_planes(before);
          reference_segment(end[0], end[1], end[2], end[3], 6, 0xFFFF);
          if (planes_now() != walked && ++mismatched)
            ADD_FAILURE() << "segment (" << end[0] << "," << end[1] << ")-(" << end[2] << "," << end[3] << ")";
        }
      }
    }
  }
}

// The widest segments there are, at every slope: across the whole screen with each rise from
// 0 to the full height, down and up, and down the whole height with each run across. Their
// row and column starts, found from a scaled reciprocal, must fall where the rule puts them
// on every row of the longest segments.
TEST(SegmentWalk, EverySlopeAcrossTheWholeScreen) {
  test::boot();
  set_screen_mode(9);
  std::mt19937 random(11);
  scramble(random);
  std::vector<std::array<int, 4>> segments;
  for (int dy = 0; dy <= 349; ++dy) {
    segments.push_back({0, 0, 639, dy});
    segments.push_back({0, 349, 639, 349 - dy});
  }
  for (int dx = 0; dx <= 639; ++dx) segments.push_back({639 - dx, 0, 639, 349});
  int mismatched = 0;
  for (const auto& [x1, y1, x2, y2] : segments) {
    const Planes before = planes_now();
    const auto colour = static_cast<std::uint8_t>(1 + (x2 - x1 + y2) % 15);
    draw_line(LinePoint{static_cast<float>(x1), static_cast<float>(y1)},
              LinePoint{static_cast<float>(x2), static_cast<float>(y2)}, colour);
    const Planes walked = planes_now();
    restore_planes(before);
    reference_segment(x1, y1, x2, y2, colour, 0xFFFF);
    if (planes_now() != walked && ++mismatched <= 5)
      ADD_FAILURE() << "segment (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
    restore_planes(walked);
  }
  EXPECT_EQ(mismatched, 0);
}

// Filled boxes and viewport fills write whole bytes too: the same pixels as row after row of
// single pixels, also with a style, whose pattern restarts on every row.
TEST(SegmentWalk, FilledBoxesAsRowsOfPixels) {
  struct Case {
    int x1, y1, x2, y2;
    std::uint16_t style;
  };
  const Case cases[] = {{0, 0, 640, 480, 0xFFFF}, {10, 20, 17, 30, 0xFFFF}, {9, 5, 9, 300, 0xFFFF},
                        {15, 7, 16, 8, 0xFFFF},   {100, 3, 500, 200, 0xCCCC}, {7, 7, 632, 9, 0x8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    test::boot();
    set_screen_mode(9);
    set_viewport(ViewportCorners{3, 3, 636, 346});
    std::mt19937 random(static_cast<unsigned>(c.x1 * 7 + c.y2));
    scramble(random);
    const Planes before = planes_now();
    draw_line(LinePoint{static_cast<float>(c.x1), static_cast<float>(c.y1)},
              LinePoint{static_cast<float>(c.x2), static_cast<float>(c.y2)}, 5, LineShape::filled_box, c.style);
    const Planes filled = planes_now();
    restore_planes(before);
    // Corners to screen pixels and clipped to the viewport (the left column lies inside).
    const int left = std::max(c.x1 + 3, 3), right = std::min(c.x2 + 3, 636);
    const int top = std::max(c.y1 + 3, 3), bottom = std::min(c.y2 + 3, 346);
    for (int y = top; y <= bottom; ++y) {
      std::uint16_t pattern = c.style;
      for (int x = left; x <= right; ++x) {
        const bool on = pattern & 0x8000;
        pattern = static_cast<std::uint16_t>(pattern << 1 | pattern >> 15);
        if (on) pc::plane_set_pixel(x, y, 5);
      }
    }
    EXPECT_TRUE(planes_now() == filled);
  }
}

}  // namespace
}  // namespace vornake
