// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter's state for one run: its copy of the environment, the error level, the
// echo switch and the batch file being run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/platform/dos_environment.h"
#include "services/platform/interpreter/batch_file.h"
#include "services/platform/dos_name_key.h"

namespace vornake::pc::interpreter {

struct Batch {
  std::vector<std::string> parameters;  // %0 (the name as given), %1, ...
  std::size_t shift = 0;                // SHIFT moves %0-%9 along the parameters
  std::unique_ptr<BatchFile> file;
  std::uint64_t next = 0;               // the byte offset of the line to run next
  std::size_t id = 0;                   // later starts have higher numbers
};

struct Session {
  DosEnvironment environment;
  int error_level = 0;
  bool echo = true;
  std::optional<Batch> batch;
  bool leaving = false;  // EXIT was given
  std::optional<int> exit_code;
  std::size_t batches_started = 0;
  bool in_for = false;  // a FOR is running its command
  bool not_found = false;  // a command named something that is neither built in nor found
};

// Runs one command line (after batch parameters are substituted), with its pipes and
// redirections.
void run_command(Session& s, std::string_view line);
// Runs one command without looking for pipes or redirections.
void run_simple_command(Session& s, std::string_view line);
// Starts the batch file at `file` (a host path) from its first line: it replaces the batch
// being run, if any. Its lines are read from the file as they are run.
void start_batch(Session& s, std::string name, std::filesystem::path file, std::vector<std::string> arguments);
// Runs the current batch file, and those it goes on to, line by line until it ends or EXIT.
void run_batches(Session& s);
// Whether a batch file was started since `batches_started` had the value `before` and is the
// one being run now (a command went on to it, as DOS goes on to a batch file named without
// CALL).
bool went_on_to_batch(const Session& s, std::size_t before);
// Runs the model's command interpreter as a program of its own for `command` (its tail's
// text): "/C" and a command runs that command and ends, anything else reads commands from
// standard input until EXIT. Returns its exit code.
int run_interpreter(std::vector<std::string> environment, std::string_view command);

// CALL and COMMAND nest; a new level past the limit is refused, as DOS runs out of memory for
// its copies long before the host's stack would.
class NestingLevel {
 public:
  NestingLevel();
  ~NestingLevel();
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
  bool refused() const { return refused_; }

 private:
  bool refused_;
};
// The prompt as PROMPT describes it ($P the current drive and directory, $N the drive, $G
// ">", ...); DOS's own when PROMPT is not set: the drive and ">" ("A>").
std::string prompt(const Session& s);

// An environment string's value by name (names compare in upper case), or nothing.
std::optional<std::string> environment_value(const Session& s, std::string_view name);

}  // namespace vornake::pc::interpreter
