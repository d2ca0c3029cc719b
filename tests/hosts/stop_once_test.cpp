// SPDX-License-Identifier: GPL-2.0-or-later
// A run is stopped once: whatever stop a host throws first (an output that failed, the key
// script used up, a batch file over its limit, the display lost, a signal), a signal or any
// other reason found while the program frame's end runs ends the run neither a second time nor
// in std::terminate, and the first stop's status is the run's.
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/host.h"
#include "hosts/common/stop_once.h"
#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/video_bios.h"
#include "title/title.h"

namespace vornake::host {
namespace {

// From its first turn on, every turn finds a reason to stop: the first is `first`, every later
// one a signal, as when SIGTERM comes while the frame's end is running.
class StoppingHost final : public Host {
 public:
  explicit StoppingHost(int first) : first_(first) {}
  void keyboard_idle() override { stop(); }
  void wait_until(pc::MachineTime until) override {
    pc::advance_clock_to(until);
    stop();
  }
  void pace(pc::PacePoint) override {
    if (pc::video_get_mode() == 0x10) stop();  // from the graphics mode on
  }
  int stops = 0;

 private:
  void stop() {
    ++stops;
    throw pc::HostStop{stops == 1 ? first_ : exit_host_stopped, stops == 1 ? "first" : "headless: stopped by SIGTERM"};
  }
  int first_;
};

void graphics_then_a_key() {
  set_screen_mode(9);  // 640x350 in 16 colours: the frame's end must set the start mode back
  pc::keyboard_read();
}

TEST(StopOnce, TheFirstStopEndsTheRunAndTheFramesEndRunsWhateverComesAfterIt) {
  for (const int first : {exit_output_failed, exit_script_used_up, exit_time_limit, exit_display_lost, exit_host_stopped}) {
    StoppingHost host(first);
    StopOnce port(host);
    pc::power_on({}, &port);
    const std::uint8_t start_mode = pc::video_get_mode();
    const ProgramOutcome outcome = run_program(title::requirements, graphics_then_a_key);
    EXPECT_EQ(outcome.status, first);
    EXPECT_EQ(outcome.message, "first");
    EXPECT_TRUE(outcome.host_stop);
    EXPECT_TRUE(port.stopped());
    EXPECT_GT(host.stops, 1) << first << ": the frame's end asked the host again and it wanted to stop";
    EXPECT_EQ(pc::video_get_mode(), start_mode) << first << ": the frame's end ran to its end";
  }
}

}  // namespace
}  // namespace vornake::host
