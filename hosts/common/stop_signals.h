// SPDX-License-Identifier: GPL-2.0-or-later
// SIGTERM, SIGINT and SIGHUP ask the running program to stop. The handler only notes the
// signal; every host looks at the note at its next turn and throws its pc::HostStop, so the
// program frame's end runs (display given back, files closed, temporary files removed) and
// the process ends with exit_host_stopped.
//
// A second such signal before the program came back to a host turn ends the process at once
// with exit_host_stopped: the host program being waited for, if any, is killed first, and the
// emergency step a host registered (the terminal puts its modes back) is run.
#pragma once
#include <string>

namespace vornake::host {

// Takes the three signals for as long as it lives (the runner holds one for the whole run,
// from before the host opens until after it closed) and gives the old handlers back after.
// A signal the process was started to ignore (nohup, SIGINT of a background job) stays ignored.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// SIGQUIT asks for the stop too while `on`, its old handling back after: the terminal's
// start-up queries, while the keyboard still sends signals (Ctrl-\ would end the process with
// a core and leave the terminal's modes as the queries set them). Only within a StopSignals.
void take_quit_as_stop(bool on);

// The signal that asked for the stop, or 0.
int stop_signal();
// "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT".
const char* stop_signal_name(int signal_number);
// What a host says when it stops for a signal: "<host>: stopped by SIGTERM".
std::string stopped_by_signal(const char* host, int signal_number);

// Only async-signal-safe work may be registered: it runs inside the handler of a forced stop.
void set_emergency_restore(void (*restore)());
// The host program being waited for: its process group when it has one of its own (`group`),
// else the process alone. 0 when none. A forced stop kills it.
void set_waited_child(int process, bool group);

}  // namespace vornake::host
