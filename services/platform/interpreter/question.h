// SPDX-License-Identifier: GPL-2.0-or-later
// Questions a command asks (DEL /P, XCOPY's file-or-folder question, XCOPY /P): through the
// same keyboard path as PAUSE, so typed keys, a key script and piped input all answer them.
#pragma once
#include <string_view>

namespace vornake::pc::interpreter {

// Shows `question` and waits for one of `answers` (upper-case letters; a key is taken in
// either case), skipping every other key (the CR LF of piped lines among them); the answer is
// shown after the question, then the line ends. Returns the answer in upper case, the Ctrl-C
// character (03h) when Ctrl-C was pressed, or 0 when no key can come any more.
char ask(std::string_view question, std::string_view answers);

inline constexpr char ctrl_c = '\x03';

}  // namespace vornake::pc::interpreter
