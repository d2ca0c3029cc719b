// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/frame/frame.h"

#include <string>

#include "services/display/display.h"
#include "services/files/files.h"
#include "services/frame/startup.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/keyboard_strings/keyboard.h"
#include "services/platform/dos.h"
#include "services/platform/host_port.h"
#include "services/sound/sound.h"
#include "services/text/text.h"

namespace vornake {

MachineProfile machine_profile;

namespace {

struct ErrorState {
  unsigned number = 0;
  std::uint32_t location = 0;
  std::uint16_t pending_numeric = 0;
  const ProgramRequirements* program = nullptr;
  std::string message;  // the error line as written, for the host
};
ErrorState error_state;

std::string decimal_form(std::int32_t value) {
  std::string s(1, value < 0 ? '-' : ' ');
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  s += std::to_string(magnitude);
  return s;
}

std::uint16_t take_pending() {
  const std::uint16_t n = error_state.pending_numeric;
  error_state.pending_numeric = 0;
  return n;
}

// end_program's steps 1 to 5 (the timer, files, display, vectors).
void finish_duties(bool wait_for_tones) {
  if (wait_for_tones) wait_until_queue_empty();
  release_timer(true);
  if (error_state.program && error_state.program->uses_files) close_all_files();
  restore_display();
}

}  // namespace

int error_exit_status(unsigned number) { return number >= 1 && number <= 255 ? static_cast<int>(number) : 255; }

void statement(std::uint32_t location) { error_state.location = location; }

void set_pending_numeric_error(std::uint16_t number) {
  if (error_state.pending_numeric == 0) error_state.pending_numeric = number;
}

void check_pending_error() {
  if (error_state.pending_numeric != 0) raise_error(take_pending());
}

void start_program() {
  const ProgramRequirements* program = error_state.program;
  error_state = ErrorState{};
  error_state.program = program;
  reset_string_storage();
  pending_key = PendingKey{};
  if (program && program->uses_files) reset_files();
  reset_sound();
}

void finish_program_duties() { finish_duties(true); }

void end_program() {
  finish_duties(true);
  throw ProgramExit{0};
}

void raise_error(unsigned number) {
  if (const std::uint16_t pending = take_pending()) number = pending;
  error_state.number = number;
  restore_display();
  wait_until_queue_empty();
  display.text_attribute = 7;
  if (display.current.graphics) display.text_colour = static_cast<std::uint8_t>(display.current.highest_attribute);
  end_line();
  std::string line = "Error" + decimal_form(static_cast<std::int32_t>(number));
  if (number < 256 && error_state.location != 0)
    line += " at pgm-ctr:" + decimal_form(static_cast<std::int32_t>(error_state.location));
  write_text_bytes(line);
  error_state.message = line;
  finish_duties(false);
  throw ProgramExit{error_exit_status(number)};
}

ProgramOutcome run_program(const ProgramRequirements& needs, const MainRoutine& main) {
  error_state = ErrorState{};
  error_state.program = &needs;
  try {
    survey_machine();
    if (const char* refusal = check_requirements(needs)) {
      pc::dos_print_string(refusal);
      return {exit_refused, refusal, false};
    }
    init_display();
    if (needs.uses_files) reset_files();
    main();
    end_program();
  } catch (const ProgramExit& exit) {
    return {exit.status, exit.message.empty() ? error_state.message : exit.message, false};
  } catch (const pc::HostStop& stop) {
    // Stopped from outside: give back what start-up took, without waiting for anything.
    release_timer(false);
    if (needs.uses_files) close_all_files();
    restore_display();
    return {stop.status, stop.message, true};
  }
  return {};
}

}  // namespace vornake
