// SPDX-License-Identifier: GPL-2.0-or-later
// The gentle flash: the background a host shows changes at most three times in any second of
// machine time and swings over well under half the contrast; without it the colours are the
// model's own, and the title runs exactly as before.
#include "hosts/common/flash_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/video_bios.h"
#include "title/title.h"

namespace vornake::host {
namespace {

constexpr std::uint32_t black = 0x000000, light_grey = 0xAAAAAA, blue = 0x0000AA;
constexpr pc::MachineTime ms = pc::timer_input_hz / 1000;
constexpr std::uint8_t mode_640x350 = 0x10;

using Changes = std::vector<std::pair<pc::MachineTime, std::uint32_t>>;  // time, background from then on

// The most changes in any one second.
std::size_t most_changes_in_a_second(const Changes& changes) {
  std::size_t most = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    std::size_t j = i;
    while (j < changes.size() && changes[j].first < changes[i].first + 1000 * ms) ++j;
    most = std::max(most, j - i);
  }
  return most;
}

// The largest channel value the background shows: its swing up from black.
std::uint32_t brightest(const Changes& changes) {
  std::uint32_t most = 0;
  for (const auto& [t, rgb] : changes) most = std::max({most, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF});
  return most;
}

pc::ShownColours with_background(std::uint32_t rgb) {
  pc::ShownColours c{};
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint32_t>(i) * 0x0A0A0A;
  c[0] = rgb;
  return c;
}

// Samples `filter` every millisecond while the background toggles every `period_ms` between
// black and light grey for `flashing_ms`, then stays `rest`; returns the shown changes.
Changes run_flashes(FlashFilter& filter, int period_ms, int flashing_ms, std::uint32_t rest, int total_ms) {
  Changes shown;
  std::uint32_t last = black;
  for (int t = 0; t < total_ms; ++t) {
    const std::uint32_t actual = t < flashing_ms ? ((t / period_ms) % 2 ? light_grey : black) : rest;
    const pc::ShownColours colours = filter.shown(static_cast<pc::MachineTime>(t) * ms, with_background(actual), mode_640x350, true);
    EXPECT_EQ(colours[5], with_background(actual)[5]) << "only the background is filtered";
    if (colours[0] != last) shown.emplace_back(static_cast<pc::MachineTime>(t) * ms, colours[0]);
    last = colours[0];
  }
  return shown;
}

TEST(FlashFilter, AtMostThreeChangesASecondAtLowerContrast) {
  struct Case {
    int period_ms;  // between two changes of the model's background
  };
  for (const Case c : {Case{10}, Case{60}, Case{150}, Case{340}}) {
    SCOPED_TRACE("the background changes every " + std::to_string(c.period_ms) + " ms");
    FlashFilter off;
    const Changes exact = run_flashes(off, c.period_ms, 4000, black, 6000);
    EXPECT_GT(most_changes_in_a_second(exact), 2u);
    EXPECT_EQ(brightest(exact), 0xAAu);

    FlashFilter gentle(true);
    const Changes shown = run_flashes(gentle, c.period_ms, 4000, black, 6000);
    EXPECT_LE(most_changes_in_a_second(shown), 3u);
    EXPECT_GE(shown.size(), 2u) << "the flashes are still there, only gentler";
    EXPECT_LE(brightest(shown), 0xAAu * FlashFilter::contrast_percent / 100);
    EXPECT_EQ(shown.back().second, black) << "the flashes end on the real background";
    EXPECT_FALSE(gentle.holding());
  }
}

TEST(FlashFilter, ALastingChangeIsShownAsItIsWithinASettleAndAHold) {
  FlashFilter gentle(true);
  const Changes shown = run_flashes(gentle, 1, 1, blue, 3000);  // black at 0 ms, then blue
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.front().second, blue) << "at first like a flash";
  EXPECT_EQ(shown.back().second, blue);
  EXPECT_LE(shown.back().first, FlashFilter::settle_time + FlashFilter::min_hold);
}

TEST(FlashFilter, ModeSetsAndTextModesShowTheModelsColours) {
  FlashFilter gentle(true);
  (void)gentle.shown(0, with_background(black), mode_640x350, true);
  EXPECT_EQ(gentle.shown(1 * ms, with_background(blue), 0x0D, true)[0], blue) << "a new mode is no flash";
  EXPECT_EQ(gentle.shown(2 * ms, with_background(light_grey), 0x03, false)[0], light_grey) << "text mode";
  FlashFilter off;
  EXPECT_EQ(off.shown(0, with_background(light_grey), mode_640x350, true), with_background(light_grey));
}

// The title itself on a host that looks at the colours at every turn, as a display would.
class SamplingHost final : public pc::HostPort {
 public:
  FlashFilter gentle{true};
  Changes model, shown;
  pc::MachineTime picture_since = 0;

  void keyboard_idle() override {
    sample();
    if (keys_ == 0 || (picture_since != 0 && pc::machine_now() - picture_since >= 5000 * ms)) {
      pc::keyboard_push(keys_++ == 0 ? 'x' : 'y', 0x2D);
      if (picture_since == 0) picture_since = pc::machine_now();
      return;
    }
    pc::advance_clock_to(pc::machine_now() + ms);
  }
  void wait_until(pc::MachineTime until) override {
    sample();
    pc::advance_clock_to(until);
  }
  void pace(pc::PacePoint) override { sample(); }

 private:
  void sample() {
    if (!pc::current_geometry().graphics) return;
    const std::uint32_t actual = pc::shown_colours()[0];
    const std::uint32_t now_shown = gentle.shown_now()[0];
    if (model.empty() || model.back().second != actual) model.emplace_back(pc::machine_now(), actual);
    if (shown.empty() || shown.back().second != now_shown) shown.emplace_back(pc::machine_now(), now_shown);
  }
  int keys_ = 0;
};

TEST(FlashFilter, TheTitlesFlashesShownGently) {
  SamplingHost host;
  pc::MachineConfig config;
  config.current_directory = VORNAKE_SOURCE_DIR "/disk";
  pc::power_on(config, &host);
  const ProgramOutcome outcome = run_program(title::requirements, title::title_main);
  ASSERT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_GT(most_changes_in_a_second(host.model), 3u) << "the program's own flashes are fast";
  EXPECT_LE(most_changes_in_a_second(host.shown), 3u);
  EXPECT_GT(host.shown.size(), 4u);
  EXPECT_LE(brightest(host.shown), brightest(host.model) * FlashFilter::contrast_percent / 100);
}

}  // namespace
}  // namespace vornake::host
