// SPDX-License-Identifier: GPL-2.0-or-later
// The title picture as the viewer sees it: the whole title program runs on the model with a
// small host that presses the keys and takes the screen at three moments of the final flash.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"
#include "services/platform/screen_render.h"
#include "tests/title/picture_fixture.h"
#include "title/title.h"

namespace vornake {
namespace {

// The 16 standard colours of the 320x200 mode right after a mode set.
constexpr std::array<std::uint32_t, 16> standard = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Key {
  std::uint8_t character, scan;
};

// Presses `captions_key` when the captions wait for one. In the picture's mode it takes the
// screen at the first poll of the final flash loop (before any flash), at the first palette
// load (the background light grey) and at the second (black again), then presses a key.
class PictureHost final : public pc::HostPort {
 public:
  explicit PictureHost(Key captions_key) : captions_key_(captions_key) {}

  void keyboard_idle() override {
    if (pc::machine.video.bios_mode == 0x10 && !captions_key_sent_) {
      captions_key_sent_ = true;
      pc::keyboard_push(captions_key_.character, captions_key_.scan);
    } else if (pc::machine.video.bios_mode == 0x0D) {
      if (!before) before = take();
      if (after) pc::keyboard_push('x', 0x2D);
    }
    pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
  }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint point) override {
    if (point != pc::PacePoint::palette_loaded || pc::machine.video.bios_mode != 0x0D || !before) return;
    ++flash_loads;
    if (!during) during = take();
    else if (!after) after = take();
  }

  std::optional<pc::RgbFrame> before, during, after;
  int flash_loads = 0;

 private:
  static pc::RgbFrame take() {
    pc::RgbFrame f;
    pc::render_visible_screen(f);
    return f;
  }
  Key captions_key_;
  bool captions_key_sent_ = false;
};

// The first pixel where `frame` differs from the picture's attributes in `colour_of`.
std::string first_difference(const pc::RgbFrame& frame, const std::vector<int>& attributes,
                             const std::array<std::uint32_t, 16>& colour_of) {
  if (frame.width != 320 || frame.height != 200)
    return "the frame is " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
  for (int i = 0; i < 320 * 200; ++i)
    if (frame.pixels[static_cast<std::size_t>(i)] != colour_of[static_cast<std::size_t>(attributes[i])])
      return "pixel (" + std::to_string(i % 320) + "," + std::to_string(i / 320) + ") of attribute " +
             std::to_string(attributes[i]);
  return "";
}

class PictureShown : public testing::TestWithParam<Key> {};

TEST_P(PictureShown, EqualsTheFileBeforeDuringAndAfterTheFirstFlash) {
  const std::vector<std::string> lines = test::disk_picture_lines();
  ASSERT_EQ(lines.size(), 8001u);
  ASSERT_EQ(lines[0], "13107520");
  const std::vector<int> attributes = test::picture_attributes(lines);

  PictureHost host(GetParam());
  pc::MachineConfig config;
  config.current_directory = std::string(VORNAKE_SOURCE_DIR) + "/disk";
  pc::power_on(config, &host);
  const ProgramOutcome outcome = run_program(title::requirements, title::title_main);
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(pc::machine.video.bios_mode, 3) << "the start-up text mode is set again";

  ASSERT_TRUE(host.before && host.during && host.after) << "flash loads seen: " << host.flash_loads;
  EXPECT_EQ(first_difference(*host.before, attributes, standard), "") << "right after the put";

  // Every palette load with a background writes the whole table: attribute 6 takes 14h,
  // light red, from the first flash on.
  auto flashed = standard;
  flashed[6] = 0xFF5555;
  flashed[0] = 0xAAAAAA;
  EXPECT_EQ(first_difference(*host.during, attributes, flashed), "") << "during the first flash";
  flashed[0] = 0x000000;
  EXPECT_EQ(first_difference(*host.after, attributes, flashed), "") << "after the first flash";
}

// A plain key, an extended key (two invisible characters) and Ctrl-Break (character and scan
// code 0) end the captions; none of them leaves a trace on the picture.
INSTANTIATE_TEST_SUITE_P(CaptionsKeys, PictureShown,
                         testing::Values(Key{'a', 0x1E}, Key{0, 0x3B}, Key{0, 0}));


// Presses the captions key, then a second key at the first wait of the fanfare (a free slot
// in the note queue). Records what follows in the picture's mode.
class FanfareKeyHost final : public pc::HostPort {
 public:
  void keyboard_idle() override {
    if (pc::machine.video.bios_mode == 0x0D) ++picture_polls;
    if (!captions_key_sent) {
      captions_key_sent = true;
      pc::keyboard_push(' ', 0x39);
    }
    pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
  }
  void wait_until(pc::MachineTime until) override {
    if (pc::machine.video.bios_mode == 0x0D && !key_time) {
      key_time = pc::machine_now();
      pc::keyboard_push('x', 0x2D);
    }
    pc::advance_clock_to(until);
  }
  void pace(pc::PacePoint point) override {
    if (point == pc::PacePoint::palette_loaded && pc::machine.video.bios_mode == 0x0D) ++picture_palette_loads;
    if (point == pc::PacePoint::mode_set && pc::machine.video.bios_mode == 3 && key_time && !end_time) {
      end_time = pc::machine_now();
      const auto& line = pc::machine.timer.speaker_timeline;
      speaker_off_at_end = !line.empty() && !line.back().on;
      last_speaker_change = line.empty() ? 0 : line.back().time;
    }
  }

  bool captions_key_sent = false;
  int picture_polls = 0, picture_palette_loads = 0;
  std::optional<pc::MachineTime> key_time, end_time;
  bool speaker_off_at_end = false;
  pc::MachineTime last_speaker_change = 0;
};

TEST(PictureFanfare, AKeyDuringTheSweepSkipsTheFlashButNotTheTonesStillQueued) {
  FanfareKeyHost host;
  pc::MachineConfig config;
  config.current_directory = std::string(VORNAKE_SOURCE_DIR) + "/disk";
  pc::power_on(config, &host);
  const ProgramOutcome outcome = run_program(title::requirements, title::title_main);
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  ASSERT_TRUE(host.key_time && host.end_time);
  // The flash loop's first test finds the key: no poll comes up empty and the only palette
  // load in the picture's mode is the default palette given back at the end.
  EXPECT_EQ(host.picture_polls, 0);
  EXPECT_EQ(host.picture_palette_loads, 1);
  // The start-up mode comes back only after the tones queued at the key have played.
  EXPECT_TRUE(host.speaker_off_at_end);
  EXPECT_GT(host.last_speaker_change, *host.key_time + pc::machine_time_from_ms(100));
  EXPECT_LE(host.last_speaker_change, *host.end_time);
}

}  // namespace
}  // namespace vornake
