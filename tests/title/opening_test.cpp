// SPDX-License-Identifier: GPL-2.0-or-later
// The whole line-art opening and the captions, checked when the program waits for its key:
// a digest of the four planes pins every pixel, the spot checks say what the digest means.
#include <gtest/gtest.h>

#include <cstdint>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"
#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"
#include "title/title.h"

namespace vornake {
namespace {

std::uint64_t plane_digest() {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the mode-10h page of each plane
  for (const auto& plane : pc::machine.video.planes)
    for (std::size_t i = 0; i < 640 / 8 * 350; ++i) h = (h ^ plane[i]) * 1099511628211ull;
  return h;
}

// Records the screen at the first poll that finds no key, then presses a key.
class WaitingHost : public pc::HostPort {
 public:
  void keyboard_idle() override {
    if (!seen) {
      seen = true;
      digest = plane_digest();
      mode = pc::video_get_mode();
      pc::render_visible_screen(frame);
      last_point = {viewport.last_x, viewport.last_y};
      draw_colour = display.draw_colour;
      palette0 = pc::machine.video.palette_registers[0];
    }
    pc::keyboard_push(' ', 0x39);
  }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint p) override {
    if (seen) return;  // counted up to the key wait; the picture phase follows
    if (p == pc::PacePoint::area_fill) ++fills;
    if (p == pc::PacePoint::palette_loaded) ++palette_loads;
  }
  bool seen = false;
  std::uint64_t digest = 0;
  int mode = 0, fills = 0, palette_loads = 0;
  pc::RgbFrame frame;
  std::pair<int, int> last_point;
  int draw_colour = 0, palette0 = -1;

  std::uint32_t at(int x, int y) const { return frame.pixels[static_cast<std::size_t>(y * frame.width + x)]; }
};

TEST(TitleOpening, ScreenAtTheKeyWait) {
  WaitingHost host;
  pc::power_on({}, &host);
  const ProgramOutcome outcome = run_program(title::requirements, title::title_main);
  ASSERT_TRUE(host.seen);
  EXPECT_EQ(host.mode, 0x10);
  // 182 wipes plus the clear_screen after the mode change; palette loads: start-up and the 40
  // flashes.
  EXPECT_EQ(host.fills, 183);
  EXPECT_EQ(host.palette_loads, 41);
  EXPECT_EQ(host.palette0, 0);  // the flashes end black
  EXPECT_EQ(host.draw_colour, 15);
  EXPECT_EQ(host.last_point, (std::pair{639, 199}));

  constexpr std::uint32_t green = 0x00AA00, light_green = 0x55FF55, cyan = 0x00AAAA, light_blue = 0x5555FF,
                          black = 0, white = 0xFFFFFF;
  for (int x = 3; x < 637; x += 13) {  // the triple frame survives every wipe
    EXPECT_EQ(host.at(x, 0), green);
    EXPECT_EQ(host.at(x, 1), light_green);
    EXPECT_EQ(host.at(x, 2), cyan);
    EXPECT_EQ(host.at(x, 349), green);
  }
  for (int y = 3; y < 347; y += 11) {
    EXPECT_EQ(host.at(0, y), green);
    EXPECT_EQ(host.at(2, y), cyan);
    EXPECT_EQ(host.at(637, y), cyan);
  }
  // The first pair draws the viewport's top row and its left column down to y 202.
  EXPECT_EQ(host.at(300, 3), light_blue);
  EXPECT_EQ(host.at(3, 202), light_green);
  // The final green line ends at (636,206); the last blue line to draw is the single pixel at
  // (636,3) of X = 633.
  EXPECT_EQ(host.at(636, 206), light_green);
  EXPECT_EQ(host.at(636, 3), light_blue);
  // Caption cells: glyph pixels white, the rest black, cut out of the fan.
  int white_pixels = 0;
  for (int y = 56; y <= 69; ++y)
    for (int x = 72; x <= 231; ++x) {
      EXPECT_TRUE(host.at(x, y) == white || host.at(x, y) == black);
      white_pixels += host.at(x, y) == white;
    }
  EXPECT_GT(white_pixels, 150);
  EXPECT_EQ(host.at(112, 84) == white || host.at(112, 84) == black, true);
  // Pins every pixel of the opening and the captions; the checks above explain it.
  EXPECT_EQ(host.digest, 0x91a9b93b0e954c9full) << std::hex << host.digest;
  // The program ends after the key (the picture phase follows once it exists).
  EXPECT_EQ(pc::video_get_mode(), 3);
  EXPECT_FALSE(outcome.host_stop);
}

TEST(TitleOpening, KeyPressedDuringTheAnimationEndsTheWaitAtOnce) {
  class EarlyKey : public WaitingHost {
   public:
    void pace(pc::PacePoint p) override {
      if (p == pc::PacePoint::area_fill && ++early == 5) pc::keyboard_push('q', 0x10);
    }
    int early = 0;
  } host;
  pc::power_on({}, &host);
  run_program(title::requirements, title::title_main);
  EXPECT_FALSE(host.seen);  // key_waiting found the key without ever polling an empty buffer
}

}  // namespace
}  // namespace vornake
