// ECHO, REM, SET, IF, GOTO, SHIFT, PAUSE, CLS and EXIT.
#include <algorithm>
#include <charconv>

#include "services/platform/dos_paths.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace {

std::optional<int> number(std::string_view word) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The first word of `s` (up to a separator) and what follows it.
std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
  s = skip_separators(s);
  std::size_t end = 0;
  while (end < s.size() && !is_separator(s[end])) ++end;
  return {s.substr(0, end), s.substr(end)};
}

// IF EXIST: a file or folder of that name (wildcards allowed); "\NUL" after a folder's name
// asks whether the folder is there.
bool exists(std::string_view name) {
  const ParsedPath parsed = dos_parse_path(name);
  if (parsed.error != DosError::none) return false;
  DosPath p = parsed.path;
  if (!p.components.empty() && p.components.back() == "NUL") p.components.pop_back();
  if (p.components.empty()) return dos_resolve(p).error == DosError::none;
  if (!dos_has_wildcards(p.components.back())) return dos_resolve(p).error == DosError::none;
  DosPath folder = p;
  folder.components.pop_back();
  const ResolvedPath at = dos_resolve(folder);
  if (at.error != DosError::none) return false;
  const auto entries = dos_list_folder(at.host_path);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const DosEntry& e) { return !e.directory && dos_name_matches(p.components.back(), e.name); });
}

}  // namespace

void command_echo(Session& s, std::string_view rest) {
  if (trim_blanks(rest).empty() && (rest.empty() || rest.front() == ' ' || rest.front() == '\t')) {
    write_line(s.echo ? text::echo_on : text::echo_off);
    return;
  }
  const char separator = rest.front();
  const std::string_view said = rest.substr(1);
  if (separator == ' ' || separator == '\t') {
    const std::string word = upper(trim_blanks(said));
    if (word == "ON" || word == "OFF") {
      s.echo = word == "ON";
      return;
    }
  }
  write_line(said);
}

void command_rem(Session&, std::string_view) {}

void command_set(Session& s, std::string_view rest) {
  rest = skip_separators(rest);
  if (rest.empty()) {
    for (const std::string& e : s.environment) write_line(e);
    return;
  }
  const std::size_t eq = rest.find('=');
  if (eq == 0 || eq == std::string_view::npos) {
    write_line(text::syntax_error);
    return;
  }
  const std::string name = upper(rest.substr(0, eq));
  const std::string_view value = rest.substr(eq + 1);
  s.environment.erase(std::remove_if(s.environment.begin(), s.environment.end(),
                                     [&](const std::string& e) { return upper(e.substr(0, name.size() + 1)) == name + "="; }),
                      s.environment.end());
  if (!value.empty()) s.environment.push_back(name + "=" + std::string(value));
}

void command_if(Session& s, std::string_view rest) {
  bool negate = false;
  auto [word, after] = first_word(rest);
  if (upper(word) == "NOT") {
    negate = true;
    rest = after;
    const auto next = first_word(rest);
    word = next.first;
    after = next.second;
  }
  bool holds = false;
  std::string_view command;
  const std::string keyword = upper(word);
  if (keyword == "EXIST" || keyword == "ERRORLEVEL") {
    const auto [operand, tail] = first_word(after);
    if (operand.empty()) {
      write_line(text::syntax_error);
      return;
    }
    if (keyword == "EXIST") {
      holds = exists(operand);
    } else {
      const auto level = number(operand);
      if (!level) {
        write_line(text::syntax_error);
        return;
      }
      holds = s.error_level >= *level;
    }
    command = tail;
  } else {
    // a==b: the left string runs up to "=" or a blank, the right one up to a blank.
    std::string_view operands = trim_blanks(rest);
    std::size_t end = 0;
    while (end < operands.size() && operands[end] != '=' && operands[end] != ' ' && operands[end] != '\t') ++end;
    const std::string_view left = operands.substr(0, end);
    operands = trim_blanks(operands.substr(end));
    if (left.empty() || operands.substr(0, 2) != "==") {
      write_line(text::syntax_error);
      return;
    }
    operands = trim_blanks(operands.substr(2));
    end = 0;
    while (end < operands.size() && operands[end] != ' ' && operands[end] != '\t') ++end;
    const std::string_view right = operands.substr(0, end);
    if (right.empty()) {
      write_line(text::syntax_error);
      return;
    }
    holds = left == right;
    command = operands.substr(end);
  }
  if (skip_separators(command).empty()) {
    write_line(text::syntax_error);
    return;
  }
  if (holds != negate) run_command(s, command);
}

void command_goto(Session& s, std::string_view rest) {
  if (!s.batch) return;  // typed at the prompt it does nothing
  const std::string wanted = label_name(skip_separators(rest));
  const auto& lines = s.batch->lines;
  for (std::size_t i = 0; i < lines.size() && !wanted.empty(); ++i) {
    if (label_of(lines[i]) == wanted) {
      s.batch->next = i + 1;
      return;
    }
  }
  write_line(text::label_not_found);
  s.batch.reset();
  s.echo = true;
}

void command_shift(Session& s, std::string_view) {
  if (s.batch && s.batch->shift < s.batch->parameters.size()) ++s.batch->shift;
}

void command_pause(Session&, std::string_view) {
  write(text::press_a_key);
  read_key();
  new_line();
}

void command_cls(Session&, std::string_view) { clear(); }

void command_exit(Session& s, std::string_view rest) {
  const auto [word, after] = first_word(rest);
  (void)after;
  if (auto code = number(word)) s.exit_code = *code & 0xFF;
  s.leaving = true;
}

}  // namespace vornake::pc::interpreter
