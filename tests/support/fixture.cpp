// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/fixture.h"

#include "services/display/display.h"
#include "services/frame/startup.h"
#include "services/keyboard_strings/keyboard.h"
#include "services/platform/clock.h"
#include "services/platform/video_bios.h"

namespace vornake::test {

void boot(const pc::MachineConfig& config, pc::HostPort* host) {
  pc::power_on(config, host);
  pending_key = PendingKey{};  // a key an earlier test's program left pending is not this machine's
  survey_machine();
  init_display();
}

ProgramOutcome run(const std::function<void()>& body, const pc::MachineConfig& config, pc::HostPort* host) {
  pc::power_on(config, host);
  return run_program(test_program, [&] {
    start_program();
    body();
    end_program();
  });
}

unsigned error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramExit& e) {
    return static_cast<unsigned>(e.status);
  }
  return 0;
}

std::string text_row(int row) {
  std::string out;
  const int columns = pc::current_geometry().columns;
  for (int c = 0; c < columns; ++c)
    out += static_cast<char>(pc::text_read_cell(pc::video_visible_page(), row - 1, c) & 0xFF);
  return out;
}

std::uint8_t text_attribute_at(int row, int column) {
  return static_cast<std::uint8_t>(pc::text_read_cell(pc::video_visible_page(), row - 1, column - 1) >> 8);
}

void QuietHost::keyboard_idle() { pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000); }
void QuietHost::wait_until(pc::MachineTime until) { pc::advance_clock_to(until); }

}  // namespace vornake::test
