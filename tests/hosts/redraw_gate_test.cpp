// SPDX-License-Identifier: GPL-2.0-or-later
// What a host redraws and how soon: the change watch tells a palette load from a change of
// the picture, and the prepared pictures of the window sample the frame as nearest neighbours.
#include "hosts/common/redraw_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

#if __has_include(<SDL.h>) && __has_include(<X11/Xlib.h>)
#include "hosts/window/server_frames.h"
#define VORNAKE_HAS_SERVER_FRAMES 1
#endif

namespace vornake::host {
namespace {

TEST(ChangeWatch, TellsAPaletteLoadFromAChangeOfThePicture) {
  pc::power_on({}, nullptr);
  pc::video_set_mode(0x10);
  ChangeWatch watch;
  EXPECT_TRUE(watch.since_drawn().picture);  // nothing drawn yet: everything is new
  watch.drawn();
  EXPECT_FALSE(watch.since_drawn().any());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool picture, colours;
  };
  std::array<std::uint8_t, 17> flash{};
  flash[0] = 15;
  const Case cases[] = {
      {"palette load", [&] { pc::video_load_palette(flash); }, false, true},
      {"character written", [] { pc::video_write_char('A', 15, 0, 1); }, true, false},
      {"mode set", [] { pc::video_set_mode(0x0D); }, true, true},
  };
  for (const Case& c : cases) {
    c.change();
    const ScreenChanges seen = watch.since_drawn();
    EXPECT_EQ(seen.picture, c.picture) << c.what;
    EXPECT_EQ(seen.colours, c.colours) << c.what;
    watch.drawn();
  }
  watch.forget();
  EXPECT_TRUE(watch.since_drawn().picture && watch.since_drawn().colours);
}

TEST(RedrawIntervals, AFlashIsRedrawnAtMost20TimesASecondThePictureAt60) {
  const RedrawIntervals intervals;
  EXPECT_EQ(intervals.for_changes({true, false}), std::chrono::microseconds(16667));
  EXPECT_EQ(intervals.for_changes({true, true}), std::chrono::microseconds(16667));
  EXPECT_EQ(intervals.for_changes({false, true}), std::chrono::milliseconds(50));
}

// A host that redraws whenever it may, in clock time of its own: the redraw interval after the
// last redraw or, after many bytes, later. Whatever the sizes of the redraws, no stretch of
// time that starts at a redraw carries more than the rate allows plus its last redraw, and
// small redraws come at the interval.
TEST(ByteRate, NoStretchCarriesMoreThanTheRateAndOneRedraw) {
  using namespace std::chrono;
  using Clock = ByteRate::Clock;
  constexpr double rate = 2'000'000;
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;  // repeated
    int most_redraws_in_10s;
  } cases[] = {
      {"small flash frames", {6'000, 9'000}, 201},
      {"images larger than the rate allows at the interval", {300'000, 1'600'000, 20}, 201},
      {"one redraw more than a second's bytes", {5'000'000}, 5},
  };
  for (const Case& c : cases) {
    ByteRate bytes(rate);
    const auto interval = milliseconds(50);
    Clock::time_point now{}, last{};
    std::vector<std::pair<Clock::time_point, std::size_t>> sent;
    for (std::size_t i = 0; now < Clock::time_point{} + seconds(10); ++i) {
      now = std::max(last + interval, bytes.next());
      const std::size_t size = c.sizes[i % c.sizes.size()];
      sent.emplace_back(now, size);
      bytes.sent(now, size);
      last = now;
    }
    EXPECT_LE(static_cast<int>(sent.size()), c.most_redraws_in_10s) << c.what;
    for (std::size_t from = 0; from < sent.size(); ++from) {
      double total = 0;
      for (std::size_t to = from; to < sent.size(); ++to) {
        total += static_cast<double>(sent[to].second);
        const double stretch = duration<double>(sent[to].first - sent[from].first).count();
        ASSERT_LE(total, rate * stretch + static_cast<double>(sent[to].second) + 1) << c.what;
      }
    }
  }
}

#if VORNAKE_HAS_SERVER_FRAMES
TEST(PreparedPictures, EachShownPixelTakesTheFramePixelUnderItsCentre) {
  pc::RgbFrame frame{3, 2, {1, 2, 3, 4, 5, 6}};
  std::vector<std::uint32_t> out;
  scale_nearest(frame, 9, 4, out);  // three times as wide, twice as high
  EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3,  //
                                             4, 4, 4, 5, 5, 5, 6, 6, 6, 4, 4, 4, 5, 5, 5, 6, 6, 6}));
  // Not a whole factor: row y samples frame row (2y+1)*2/10, that is 0 0 1 1 1; column x
  // samples frame column (2x+1)*3/8, that is 0 1 1 2.
  scale_nearest(frame, 4, 5, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 2, 2, 3, 1, 2, 2, 3, 4, 5, 5, 6, 4, 5, 5, 6, 4, 5, 5, 6}));
}
#endif

}  // namespace
}  // namespace vornake::host
