// SPDX-License-Identifier: GPL-2.0-or-later
// Taking command lines apart: batch parameters, the command name, words and switches.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornake::pc::interpreter {

struct Session;

// Blanks, tabs, commas, semicolons and equal signs separate words on a command line.
bool is_separator(char c);
std::string_view skip_separators(std::string_view s);
std::string_view trim_blanks(std::string_view s);
std::string upper(std::string_view s);

// A DOS command line holds at most 127 characters.
inline constexpr std::size_t command_line_limit = 127;

// Replaces %0-%9 with the batch parameters, %% with one percent sign and %NAME% with the
// environment value (empty when there is none); a lone percent sign is dropped. A batch line
// is a command line: as DOS does, only its first 127 characters are read, and what the
// substitution makes of them is cut to 127 characters again. So a line can never grow
// without bound, however often it doubles a variable.
std::string substitute_parameters(const Session& s, std::string_view line);

// The command name at the start of a line and the rest after it. A built-in name is also
// recognised when one of . \ : [ ] + follows it directly ("ECHO.", "ECHO:", "CD..", "CD\").
struct CommandWord {
  std::string name;       // as typed
  std::string_view rest;  // everything after the name, its separator included
  std::string_view builtin;  // the built-in name it is, or empty
};
CommandWord split_command(std::string_view line, const std::vector<std::string_view>& builtins);

// The first word of `s` (after separators, up to the next one) and what follows it.
std::pair<std::string_view, std::string_view> first_word(std::string_view s);

// The words of an argument text; a "/" begins a switch, which is kept apart and upper-cased.
struct Arguments {
  std::vector<std::string> words;
  std::vector<std::string> switches;  // without the "/"
  bool has(std::string_view sw) const;
};
Arguments split_arguments(std::string_view rest);
// COPY's words: the sources joined by "+", the target, and each name's /A (text) or /B
// (binary) switch. A switch applies to the name before it and to every name after it until
// the next switch; a switch before the first name to every name until the next one. A name
// no switch reaches has no mode of its own (COPY's default for the copy holds).
struct CopyName {
  std::string name;
  std::optional<bool> text;  // /A: true, /B: false
};
struct CopyWords {
  std::vector<CopyName> sources;
  std::optional<CopyName> target;
  bool ends_with_plus = false;  // "NAME+" with no name after the "+" ("COPY /B NAME+,,")
  bool too_many = false;        // a word after the target
  std::string bad_switch;       // a switch other than /A, /B, /V, /Y and /-Y
  bool asks_overwrite = false;  // /Y or /-Y: the switches came with DOS 6
};
CopyWords split_copy_words(std::string_view rest);
// The words of a batch call: split at separators only ("/" stays in a word).
std::vector<std::string> split_words(std::string_view rest);

// Whether a line holds "<", ">" or "|" outside double quotes: inside them they are text
// (ECHO "a|b").
bool has_pipe_or_redirection(std::string_view line);
// A command line's redirections, taken out of it: "> NAME" or ">> NAME" for standard output,
// "< NAME" for standard input (blanks may stand between the sign and the name; the last one of
// a kind counts). Between double quotes the signs are text.
struct Redirections {
  std::string command;  // the line without them
  std::string output;   // empty: not redirected
  bool append = false;
  std::string input;    // empty: not redirected
  bool missing_name = false;  // a sign without a name after it
};
Redirections take_redirections(std::string_view line);
// The commands of a pipeline, split at each "|" outside double quotes (one command when there
// is none).
std::vector<std::string_view> split_pipeline(std::string_view line);

// The label a line defines (":NAME" after blanks), upper-cased and cut to 8 characters, or "".
std::string label_of(std::string_view line);
std::string label_name(std::string_view word);
// The same name as it stands in `word`, in its own case.
std::string_view label_word(std::string_view word);

}  // namespace vornake::pc::interpreter
