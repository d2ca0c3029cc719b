// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in commands. Each gets the text after its name, separator included.
#pragma once
#include <string_view>

#include "services/platform/interpreter/session.h"

namespace vornake::pc::interpreter {

// Batch control and the console (control_commands.cpp).
void command_echo(Session& s, std::string_view rest);
void command_rem(Session& s, std::string_view rest);
void command_set(Session& s, std::string_view rest);
void command_if(Session& s, std::string_view rest);
void command_goto(Session& s, std::string_view rest);
void command_shift(Session& s, std::string_view rest);
void command_pause(Session& s, std::string_view rest);
void command_cls(Session& s, std::string_view rest);
void command_exit(Session& s, std::string_view rest);
void command_ver(Session& s, std::string_view rest);
void command_choice(Session& s, std::string_view rest);

// PATH and PROMPT (prompt_commands.cpp).
void command_path(Session& s, std::string_view rest);
void command_prompt(Session& s, std::string_view rest);

// BREAK and VERIFY, DOS's two switches (switch_commands.cpp).
void command_break(Session& s, std::string_view rest);
void command_verify(Session& s, std::string_view rest);

// Commands that run other commands (nesting_commands.cpp).
void command_call(Session& s, std::string_view rest);
void command_for(Session& s, std::string_view rest);

// Drives and folders (folder_commands.cpp).
void change_drive(Session& s, int drive);
void command_cd(Session& s, std::string_view rest);
void command_md(Session& s, std::string_view rest);
void command_rd(Session& s, std::string_view rest);

// Files (file_commands.cpp).
void command_copy(Session& s, std::string_view rest);
void command_xcopy(Session& s, std::string_view rest);
void command_del(Session& s, std::string_view rest);
void command_ren(Session& s, std::string_view rest);
void command_type(Session& s, std::string_view rest);
void command_dir(Session& s, std::string_view rest);

}  // namespace vornake::pc::interpreter
