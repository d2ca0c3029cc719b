// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

#include "hosts/common/host.h"

namespace vornake::host {
namespace {

// What the handler needs, kept where it can reach it without allocating.
volatile std::sig_atomic_t seen = 0;
volatile std::sig_atomic_t child_process = 0;
volatile std::sig_atomic_t child_has_group = 0;
void (*volatile emergency_restore)() = nullptr;

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[std::size(stop_signals)];
struct sigaction previous_quit;
bool quit_taken = false;

void on_stop_signal(int signal_number) {
  if (seen) {
    // The program did not come back to a host turn since the first request: end it here.
    if (const pid_t child = child_process) ::kill(child_has_group ? -child : child, SIGKILL);
    if (void (*restore)() = emergency_restore) restore();
    _exit(exit_host_stopped);
  }
  seen = signal_number;
}

}  // namespace

StopSignals::StopSignals() {
  seen = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int s : stop_signals) sigaddset(&action.sa_mask, s);  // one handler at a time
  sigaddset(&action.sa_mask, SIGQUIT);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once, and the host looks
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    sigaction(stop_signals[i], &action, &previous[i]);
    // A signal we were started to ignore (nohup, a background job's SIGINT) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) sigaction(stop_signals[i], &previous[i], nullptr);
  }
}

StopSignals::~StopSignals() {
  take_quit_as_stop(false);
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) sigaction(stop_signals[i], &previous[i], nullptr);
}

void take_quit_as_stop(bool on) {
  if (on == quit_taken) return;
  quit_taken = on;
  if (!on) {
    sigaction(SIGQUIT, &previous_quit, nullptr);
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int s : stop_signals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGQUIT);
  action.sa_flags = 0;
  sigaction(SIGQUIT, &action, &previous_quit);
  // Ignored when we were started so (nohup-like wrappers): it stays ignored.
  if (previous_quit.sa_handler == SIG_IGN) sigaction(SIGQUIT, &previous_quit, nullptr);
}

int stop_signal() { return seen; }

const char* stop_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

std::string stopped_by_signal(const char* host, int signal_number) {
  return std::string(host) + ": stopped by " + stop_signal_name(signal_number);
}

void set_emergency_restore(void (*restore)()) { emergency_restore = restore; }

void set_waited_child(int process, bool group) {
  child_has_group = group ? 1 : 0;
  child_process = process;
}

}  // namespace vornake::host
