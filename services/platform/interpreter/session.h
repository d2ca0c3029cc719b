// The interpreter's state for one run: its copy of the environment, the error level, the
// echo switch and the batch file being run.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornake::pc::interpreter {

struct Batch {
  std::vector<std::string> parameters;  // %0 (the name as given), %1, ...
  std::size_t shift = 0;                // SHIFT moves %0-%9 along the parameters
  std::vector<std::string> lines;
  std::size_t next = 0;                 // the line to run next
};

struct Session {
  std::vector<std::string> environment;
  int error_level = 0;
  bool echo = true;
  std::optional<Batch> batch;
  bool leaving = false;  // EXIT was given
  std::optional<int> exit_code;
};

// Runs one command line (after batch parameters are substituted).
void run_command(Session& s, std::string_view line);
// Starts a batch file: it replaces the batch being run, if any.
void start_batch(Session& s, std::string name, std::vector<std::string> lines, std::vector<std::string> arguments);
// The prompt: the current drive and directory and ">".
std::string prompt();

// An environment string's value by name (names compare in upper case), or nothing.
std::optional<std::string> environment_value(const Session& s, std::string_view name);

}  // namespace vornake::pc::interpreter
