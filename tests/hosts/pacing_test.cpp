// SPDX-License-Identifier: GPL-2.0-or-later
// The window's pacing rules and picture placement, replayed over the opening's sequence of
// pacing points without opening a window.
#include "hosts/common/pacing.h"

#include <gtest/gtest.h>

namespace vornake::host {
namespace {

using pc::PacePoint;

struct Tally {
  int held_frames = 0;    // wipe-to-wipe frames held for at least one refresh
  int held_palettes = 0;  // palette loads held for at least one refresh
  int refreshes = 0;      // all refreshes waited for
  int fan_refreshes = 0;  // refreshes during the final fan
};

// The pacing points the title's opening and flashes produce: frames of ⌊639/Y⌋+1 line pairs
// and a wipe (a filled box: the fill, then its line call), the 640 pairs of the final fan and
// forty palette loads.
Tally replay_opening(double speed) {
  Pacer pacer(speed);
  Tally t;
  auto frame = [&](int y) {
    for (int x = 0; x <= 639; x += y)
      for (int line = 0; line < 2; ++line) t.refreshes += pacer.refreshes_at(PacePoint::line_drawn);
    const int n = pacer.refreshes_at(PacePoint::area_fill);
    t.refreshes += n;
    if (n > 0) ++t.held_frames;
    t.refreshes += pacer.refreshes_at(PacePoint::line_drawn);
  };
  for (int y = 10; y <= 100; ++y) frame(y);
  for (int y = 100; y >= 10; --y) frame(y);
  for (int i = 0; i < 1280; ++i) t.fan_refreshes += pacer.refreshes_at(PacePoint::line_drawn);
  t.refreshes += t.fan_refreshes;
  for (int i = 0; i < 40; ++i) {
    const int n = pacer.refreshes_at(PacePoint::palette_loaded);
    t.refreshes += n;
    if (n > 0) ++t.held_palettes;
  }
  return t;
}

TEST(WindowPacing, AtNormalSpeedEveryFrameAndEveryFlashStateIsHeldAndTheFanBuildsUp) {
  const Tally t = replay_opening(1);
  EXPECT_EQ(t.held_frames, 182);
  EXPECT_EQ(t.held_palettes, 40);
  // The fan's 1280 lines build up over 36 refreshes, six tenths of a second at 60 Hz.
  EXPECT_EQ(t.fan_refreshes, 36);
  // Nothing else is held: the frames of the passes are shown whole, not as they are drawn.
  EXPECT_EQ(t.refreshes, 182 + 36 + 40);
}

TEST(WindowPacing, SpeedDividesTheRefreshesAndZeroMeansNoPacing) {
  const Tally normal = replay_opening(1), twice = replay_opening(2), half = replay_opening(0.5);
  EXPECT_EQ(twice.held_frames, 91);
  EXPECT_EQ(twice.held_palettes, 20);
  EXPECT_NEAR(twice.refreshes, normal.refreshes / 2, 2);
  EXPECT_NEAR(half.refreshes, normal.refreshes * 2, 2);
  EXPECT_EQ(half.held_frames, 182);
  EXPECT_EQ(replay_opening(0).refreshes, 0);
}

TEST(WindowPacing, TextAndModeSetsAreNotHeldAndAWipeStartsTheLineCountAfresh) {
  Pacer pacer(1);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(pacer.refreshes_at(PacePoint::text_written), 0);
    EXPECT_EQ(pacer.refreshes_at(PacePoint::mode_set), 0);
  }
  int held = 0;
  for (int i = 0; i < frame_lines + 32; ++i) held += pacer.refreshes_at(PacePoint::line_drawn);
  EXPECT_EQ(held, 1);  // the run became longer than a frame
  EXPECT_EQ(pacer.refreshes_at(PacePoint::area_fill), 1);
  for (int i = 0; i < frame_lines; ++i) held += pacer.refreshes_at(PacePoint::line_drawn);
  EXPECT_EQ(held, 1);
}

TEST(WindowPlacement, EveryModeFillsA4To3AreaCentredInTheWindow) {
  // 640x350 and 320x200 both fill the same 4:3 area.
  EXPECT_EQ(place_picture(960, 720, 640, 350, false), (PictureRect{0, 0, 960, 720}));
  EXPECT_EQ(place_picture(960, 720, 320, 200, false), (PictureRect{0, 0, 960, 720}));
  // A wide window gets bars left and right, a tall one above and below.
  EXPECT_EQ(place_picture(1920, 1080, 640, 350, false), (PictureRect{240, 0, 1440, 1080}));
  EXPECT_EQ(place_picture(800, 1000, 640, 350, false), (PictureRect{0, 200, 800, 600}));
  EXPECT_EQ(place_picture(1, 1, 640, 350, false).w, 1);
}

TEST(WindowPlacement, SquarePixelsUseTheLargestWholeScaleThatFits) {
  EXPECT_EQ(place_picture(1920, 1080, 640, 350, true), (PictureRect{0, 15, 1920, 1050}));
  EXPECT_EQ(place_picture(1920, 1080, 320, 200, true), (PictureRect{160, 40, 1600, 1000}));
  EXPECT_EQ(place_picture(1279, 1000, 640, 350, true), (PictureRect{319, 325, 640, 350}));
  // Smaller than one pixel per pixel: scaled down keeping the picture's own shape.
  EXPECT_EQ(place_picture(320, 400, 640, 350, true), (PictureRect{0, 112, 320, 175}));
}

}  // namespace
}  // namespace vornake::host
