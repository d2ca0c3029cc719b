// SPDX-License-Identifier: GPL-2.0-or-later
// Starting, timing and watching whole processes for the process benchmark: a child started
// directly (no shell), its wall time, and the processor time the kernel has counted for a
// process and for each of its threads.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vornake::bench {

struct Command {
  Command() = default;
  Command(std::vector<std::string> args, std::vector<std::string> env) : argv(std::move(args)), environment(std::move(env)) {}

  std::vector<std::string> argv;
  std::vector<std::string> environment;  // the whole environment of the child
  std::string directory;                 // working directory ("" = ours)
  std::string output = "/dev/null";      // standard output and error go here
};

// The environment of this process with `extra` (NAME=VALUE) added or replacing.
std::vector<std::string> environment_with(const std::vector<std::string>& extra);

pid_t start(const Command& command);
// Waits for the child; its exit status, or 128 + the signal that ended it.
int wait_for(pid_t pid);
// Runs to the end and returns the wall time in seconds; throws when the status is not 0.
double run_timed(const Command& command);
// The same, with the child's peak resident memory (its largest resident set, in MB).
struct Measured {
  double seconds = 0;
  double peak_mb = 0;
};
Measured run_measured(const Command& command);

// Processor time in seconds (user + system) the kernel has counted for the process (all its
// threads, also those that have ended), and per live thread by name.
double process_cpu_seconds(pid_t pid);
std::map<std::string, double> thread_cpu_seconds(pid_t pid);

// The median of `samples`.
double median(std::vector<double> samples);

// Polls `ready` every 20 ms for at most `bound` (a generous bound, not a delay).
bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds bound);

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);

}  // namespace vornake::bench
