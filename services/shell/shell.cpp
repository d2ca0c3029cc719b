// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/shell/shell.h"

#include "services/frame/frame.h"
#include "services/platform/dos.h"
#include "services/platform/dos_exec.h"
#include "services/text/text.h"

namespace vornake {

namespace {
// The services' transfer buffer holds at most this much of the command.
constexpr std::size_t transfer_buffer = 256;
}  // namespace

std::optional<std::string> comspec_path(const std::vector<std::string>& environment) {
  constexpr std::string_view name = "COMSPEC";
  for (const std::string& s : environment) {
    if (s.compare(0, name.size(), name) != 0) continue;
    if (s.size() > name.size() && s[name.size()] != '=' && s[name.size()] != ' ') continue;
    std::size_t at = name.size() + 1;
    while (at < s.size() && s[at] == ' ') ++at;
    return at < s.size() ? s.substr(at) : std::string();
  }
  return std::nullopt;
}

std::string shell_command_tail(std::string_view command) {
  if (command.empty()) return std::string{'\0', '\r'};
  command = command.substr(0, max_shell_command);
  std::string tail(1, static_cast<char>(command.size() + 3));
  tail += "/C ";
  tail += command;
  tail += '\r';
  return tail;
}

void shell(const ByteString& command) {
  const std::optional<std::string> interpreter = comspec_path(pc::dos_environment());
  if (!interpreter) raise_error(5);
  // The command leaves the string storage: only its copy in the transfer buffer is used.
  const std::string transfer(command.view().substr(0, transfer_buffer));
  const std::string tail = shell_command_tail(transfer);

  // From here on no run-time error can be raised: the program's duties are done.
  finish_program_duties();
  // The model keeps no interrupt vectors and no memory blocks to give back; the cursor is
  // shown where the text cursor stands so the interpreter starts with it visible.
  show_hardware_cursor();
  const pc::ExecResult run = pc::dos_exec(*interpreter, tail);
  if (!run.started)
    throw ProgramExit{exit_interpreter_not_started,
                      "cannot start the command interpreter \"" + *interpreter + "\": " + run.failure};
  throw ProgramExit{run.exit_code};
}

}  // namespace vornake
