// SPDX-License-Identifier: GPL-2.0-or-later
// Handing the process over to the command interpreter named by COMSPEC.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/keyboard_strings/byte_string.h"

namespace vornake {

// The exit status when the interpreter cannot be started at all.
inline constexpr int exit_interpreter_not_started = 127;
// The longest command that reaches the interpreter; the rest is cut off.
inline constexpr std::size_t max_shell_command = 124;

// Ends the program as end_program does and runs `command` through the command interpreter
// ("/C" and the command; an empty command runs it interactively). The process then ends with
// the interpreter's exit code. A missing COMSPEC is error 5.
[[noreturn]] void shell(const ByteString& command);

// The interpreter path COMSPEC names in an environment: the first string whose name is
// COMSPEC (followed by "=", a blank or its end); the character after the name and then every
// blank are skipped, the rest is the path exactly as it stands.
std::optional<std::string> comspec_path(const std::vector<std::string>& environment);
// The DOS command tail for a command: count byte, "/C", a blank, the first 124 characters,
// carriage return; for an empty command a count of 0 and the carriage return.
std::string shell_command_tail(std::string_view command);

}  // namespace vornake
