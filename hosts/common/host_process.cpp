// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a host program in place of the DOS command interpreter: posix_spawn with the
// argument words as they are, so no byte of them is ever read by a shell. A DOS command tail
// may hold a zero byte (an answer given with an extended key), which no program argument can
// hold: that byte alone is left out, and standard error says so once.
//
// The program runs in a process group of its own, so that a stop of ours reaches everything
// it started (a script and the commands it runs): SIGTERM, SIGINT or SIGHUP sent to us is
// passed on to the group, and we wait for the program to end before the stop goes on. When
// we are the terminal's foreground job, the terminal is handed to the program's group while
// it runs (its Ctrl-C and Ctrl-Z go to it, as to any job) and taken back after; when the
// program is suspended from the keyboard, so are we, and both go on together.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "hosts/common/host.h"
#include "hosts/common/stop_signals.h"

namespace vornake::host {
namespace {

// The terminal on standard input when this process is its foreground job, else -1.
int foreground_terminal() {
  if (!::isatty(STDIN_FILENO)) return -1;
  return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() ? STDIN_FILENO : -1;
}

// Makes `group` the terminal's foreground job, also from the background (SIGTTOU held off).
void hand_terminal_to(int terminal, pid_t group) {
  if (terminal < 0) return;
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigprocmask(SIG_BLOCK, &hold, &old);
  ::tcsetpgrp(terminal, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A descriptor that becomes readable when `child` ends, or -1 where the kernel has none.
int exit_descriptor(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

// Waits for `child` (the leader of its own group) to end. A stop signal that arrives meanwhile
// is passed on to the group; the signals are held off between looks, and let in only while
// waiting, so none can slip in between a look and the wait.
// False when the child could not be waited for at all.
bool wait_for_group(pid_t child, int terminal, int& status) {
  sigset_t stops, outside;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, &outside);
  sigset_t during_wait = outside;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigdelset(&during_wait, s);
  const int ends = exit_descriptor(child);
  set_waited_child(child, true);
  int passed_on = 0;
  bool ended = false;
  for (;;) {
    if (const int s = stop_signal(); s != 0 && s != passed_on) {
      ::kill(-child, s);
      ::kill(-child, SIGCONT);  // a suspended program must be able to end
      passed_on = s;
    }
    const pid_t got = ::waitpid(child, &status, WNOHANG | WUNTRACED);
    if (got == child && WIFSTOPPED(status)) {
      const int why = WSTOPSIG(status);
      if (terminal >= 0 && (why == SIGTTIN || why == SIGTTOU)) {
        ::kill(-child, SIGCONT);  // it used the terminal before the terminal was handed to it
      } else if (::isatty(STDIN_FILENO) && !passed_on) {
        // Stopped as a job is (the suspend key, a read of the terminal from the background):
        // so are we, and when the shell lets us go on, it goes on too, with the terminal if
        // the terminal is ours then.
        hand_terminal_to(terminal, ::getpgrp());
        ::raise(SIGSTOP);
        terminal = foreground_terminal();
        hand_terminal_to(terminal, child);
        ::kill(-child, SIGCONT);
      }
      continue;
    }
    if (got == child) {
      ended = true;
      break;
    }
    if (got < 0 && errno != EINTR) break;
    // Up to a tenth of a second per look: an end shows at once through `ends`, a suspension
    // of the program only at the next look.
    pollfd p{ends, POLLIN, 0};
    const timespec look{0, 100000000};
    ::ppoll(ends >= 0 ? &p : nullptr, ends >= 0 ? 1 : 0, &look, &during_wait);
  }
  set_waited_child(0, false);
  if (ends >= 0) ::close(ends);
  hand_terminal_to(terminal, ::getpgrp());
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  return ended;
}

}  // namespace

pc::HostProgramRun Host::run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment, const std::string& directory) {
  return run_host_process(path, arguments, environment, directory);
}

unsigned long Host::process_number() const { return static_cast<unsigned long>(::getpid()); }

bool Host::process_running(unsigned long number) const { return host_process_running(number); }

bool host_process_running(unsigned long number) {
  const auto pid = static_cast<pid_t>(number);
  if (number == 0 || static_cast<unsigned long>(pid) != number || pid < 0) return true;  // not a process number: keep
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

pc::HostProgramRun run_host_process(const std::string& path, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment, const std::string& directory) {
  struct stat st {};
  if (path.empty() || path.front() != '/') return {false, 0, "not an absolute path"};
  if (::stat(path.c_str(), &st) != 0) return {false, 0, std::strerror(errno)};
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return {false, 0, "not an executable file"};

  std::vector<std::string> words = arguments;
  bool zero_left_out = false;
  for (std::string& w : words) {
    const auto zeros = std::remove(w.begin(), w.end(), '\0');
    zero_left_out = zero_left_out || zeros != w.end();
    w.erase(zeros, w.end());
  }
  if (zero_left_out)
    std::cerr << "the command for \"" << path << "\" holds a zero byte, which a program argument cannot hold; "
              << "it was left out\n";

  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : words) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // A group of its own, and nothing of ours held off. Our handlers are reset by exec; a
  // signal we were started to ignore (nohup) stays ignored for it too, as for any child.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  const int terminal = foreground_terminal();
  pid_t child = 0;
  const int failed = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return {false, 0, std::strerror(failed)};
  ::setpgid(child, child);  // also here, so the group exists before the terminal goes to it
  hand_terminal_to(terminal, child);

  int status = 0;
  if (!wait_for_group(child, terminal, status)) return {true, exit_host_stopped, "lost the child"};
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status), {}};
  if (WIFSIGNALED(status)) return {true, 128 + WTERMSIG(status), {}};
  return {true, exit_host_stopped, {}};
}

}  // namespace vornake::host
