// SPDX-License-Identifier: GPL-2.0-or-later
// The program frame: entry and start-up checks, run-time errors, normal termination.
// A run-time error or the program's end leaves the main routine by throwing ProgramExit, which
// only the program entry catches; nothing else ends a program.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "services/frame/machine_profile.h"

namespace vornake {

// Exit statuses beyond the program's own: a refusal, and the stops a host makes from outside.
inline constexpr int exit_refused = 1;

struct ProgramExit {
  int status;
  std::string message{};  // a line for the host to echo on standard error (the error line otherwise)
};

// How a run ended, for the host: the process status and the line to echo on standard error
// (the run-time error message or a start-up refusal), empty after a normal end.
struct ProgramOutcome {
  int status = 0;
  std::string message;
  bool host_stop = false;
};

using MainRoutine = std::function<void()>;

// Program entry: surveys the machine, checks `needs`, takes over the display and runs `main`.
// The PC model must have been powered on.
ProgramOutcome run_program(const ProgramRequirements& needs, const MainRoutine& main);

// The main routine's first call: fresh service state, sound released.
void start_program();
// Normal end: tones finish, timer released, files closed, display restored; exit code 0.
[[noreturn]] void end_program();
// end_program's duties before its exit: queued tones play to their end, the timer is
// released, files are closed and the display restored (shell shares them).
void finish_program_duties();
// Stops the program with a run-time error (a pending numeric error takes precedence).
[[noreturn]] void raise_error(unsigned number);
// Called after every statement with floating-point work: raises a pending numeric error.
void check_pending_error();
// The floating-point exception handler's side: records a numeric error unless one is pending.
void set_pending_numeric_error(std::uint16_t number);
// Marks the statement of the main routine that runs now; its number is the error location
// printed after "pgm-ctr:". Numbers are fixed per call site, so they match from run to run.
void statement(std::uint32_t location);

// The exit status of a run-time error: its number where it fits 1-255, else 255.
int error_exit_status(unsigned number);

}  // namespace vornake
