// SPDX-License-Identifier: GPL-2.0-or-later
// DOS program execution (function 4B00h) and the child's exit code (function 4Dh).
//
// What a program path can start in this model:
//   - the model's command interpreter: any DOS path whose file name is COMMAND.COM, in any
//     case ("C:\COMMAND.COM", "A:\DOS\command.com"); it is built in, so no such file needs
//     to be on the drive;
//   - a host program: an absolute host path ("/bin/sh"), started by the host with the tail's
//     words as its arguments ("/C" and the command text) and no shell in between;
//   - nothing else: other DOS programs cannot run here, and a path is used exactly as given
//     (a trailing blank makes it another name).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vornake::pc {

struct ExecResult {
  bool started = false;  // false: function 4B00h failed, `failure` says why
  int exit_code = 0;     // what function 4Dh reports after the child ended
  std::string failure;
};

// Starts `program_path` with `command_tail` (count byte, characters, carriage return) and a
// copy of the program's environment, and runs it to its end.
ExecResult dos_exec(std::string_view program_path, std::string_view command_tail);

// Whether a program path names the model's command interpreter.
bool names_model_interpreter(std::string_view program_path);
// The characters of a command tail (without its count byte and carriage return).
std::string_view command_tail_text(std::string_view tail);
// The arguments a host program gets for a tail: "/C" and the command text after "/C " for
// a "/C" tail, none for an empty tail, else the text as one argument.
std::vector<std::string> host_arguments_for_tail(std::string_view tail);

}  // namespace vornake::pc
