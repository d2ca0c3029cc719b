// SPDX-License-Identifier: GPL-2.0-or-later
// Running a main routine that plays tones on a host that only advances machine time when the
// services wait, and reading back what the speaker did.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::sound_test {

inline const ProgramRequirements tone_program{.name = "tones",
                                              .needs_coprocessor = false,
                                              .needs_286 = true,
                                              .memory_needed = 65536,
                                              .uses_floating_point = true,
                                              .uses_files = false,
                                              .note_queue_size = 32};

inline constexpr pc::MachineTime sub_tick = 2048;
inline constexpr pc::MachineTime clock_tick = 65536;

// Waits jump to their end; every text write is stamped with the machine time it happened at.
class TimedHost : public pc::HostPort {
 public:
  void keyboard_idle() override { pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000); }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint point) override {
    if (point == pc::PacePoint::text_written) text_times.push_back(pc::machine_now());
  }
  std::vector<pc::MachineTime> text_times;
};

// start_program, `body`, end_program on a freshly powered-on machine.
inline ProgramOutcome run_tones(const std::function<void()>& body, pc::HostPort* host = nullptr) {
  pc::power_on(pc::MachineConfig{}, host);
  return run_program(tone_program, [&] {
    start_program();
    body();
    end_program();
  });
}

inline const std::vector<pc::SpeakerEvent>& speaker() { return pc::machine.timer.speaker_timeline; }

}  // namespace vornake::sound_test
