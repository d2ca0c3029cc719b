// SPDX-License-Identifier: GPL-2.0-or-later
// ECHO, REM, SET, IF, GOTO, SHIFT, PAUSE, CLS, EXIT, VER and CHOICE.
#include <algorithm>
#include <charconv>

#include "services/platform/clock.h"
#include "services/platform/dos.h"
#include "services/platform/dos_paths.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"
#include "services/platform/interpreter/redirection.h"

namespace vornake::pc::interpreter {
namespace {

std::optional<int> number(std::string_view word) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// IF EXIST: a file of that name (wildcards allowed), never a folder. A device name stands in
// every folder, so "FOLDER\NUL" asks whether the folder is there.
bool exists(std::string_view name) {
  const ParsedPath parsed = dos_parse_path(without_device_colon(name));
  if (parsed.error != DosError::none || parsed.path.components.empty()) return false;
  DosPath folder = parsed.path;
  const std::string last = folder.components.back();
  folder.components.pop_back();
  const ResolvedPath at = dos_resolve(folder);
  std::error_code ec;
  if (at.error != DosError::none || !std::filesystem::is_directory(at.host_path, ec)) return false;
  if (device_named(last)) return true;
  const auto entries = dos_list_folder(at.host_path);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const DosEntry& e) { return !e.directory && dos_name_matches(last, e.name); });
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
    for (const std::string& e : s.environment.strings()) write_line(e);
    return;
  }
  const std::size_t eq = rest.find('=');
  if (eq == 0 || eq == std::string_view::npos) {
    write_line(text::syntax_error);
    return;
  }
  // A SET that would pass the block's size changes nothing, and says so.
  if (!s.environment.set(rest.substr(0, eq), rest.substr(eq + 1))) write_line(text::environment_full);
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
  const std::string_view wanted = label_word(skip_separators(rest));
  if (const auto found = s.batch->file->label(wanted)) {
    s.batch->next = *found;
    return;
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

void command_ver(Session&, std::string_view) {
  new_line();
  write_line(std::string(text::version) + std::to_string(dos_major_version()) + ".00");
}

namespace {

char upper_key(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The next key for CHOICE, or `fallback` once `seconds` have passed without one (no limit when
// `seconds` is negative); nothing when no key can come.
std::optional<char> choice_key(int seconds, char fallback) {
  if (seconds >= 0 && input_from_keyboard()) {
    const MachineTime deadline = machine_now() + machine_time_from_ms(static_cast<std::uint64_t>(seconds) * 1000);
    while (!keyboard_status()) {
      if (machine_now() >= deadline) return fallback;
      wait_for_interrupt();
    }
  }
  const auto key = read_key();
  if (!key) return std::nullopt;
  return static_cast<char>(*key & 0xFF);
}

}  // namespace

// CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]: shows the text and the keys ("[J,N]?"),
// waits for one of them and sets the error level to its place among them (1 for the first).
void command_choice(Session& s, std::string_view rest) {
  std::string keys(text::choice_keys);
  bool show_keys = true, exact_case = false;
  int seconds = -1;
  char fallback = 0;
  rest = skip_separators(rest);
  while (!rest.empty() && rest.front() == '/') {
    std::size_t end = 1;
    // A switch ends at a blank or the next "/" ("/T:J,5" holds a comma).
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '/') ++end;
    const std::string_view sw = rest.substr(1, end - 1);
    std::string_view value = sw.substr(std::min<std::size_t>(1, sw.size()));
    if (!value.empty() && value.front() == ':') value.remove_prefix(1);
    const char letter = sw.empty() ? '\0' : upper_key(sw.front());
    if (letter == 'C' && !value.empty()) {
      keys = std::string(value);
    } else if (letter == 'N' && value.empty()) {
      show_keys = false;
    } else if (letter == 'S' && value.empty()) {
      exact_case = true;
    } else if (letter == 'T' && value.size() >= 3 && value[1] == ',' && number(value.substr(2))) {
      fallback = value[0];
      seconds = std::min(*number(value.substr(2)), 99);
    } else {
      write_line(std::string(text::invalid_switch) + std::string(sw));
      s.error_level = 255;
      return;
    }
    rest = skip_separators(rest.substr(end));
  }
  if (!exact_case)
    for (char& k : keys) k = upper_key(k);
  if (fallback && !exact_case) fallback = upper_key(fallback);
  if (seconds >= 0 && keys.find(fallback) == std::string::npos) {
    // The answer after the time is up must be one of the keys, or the wait would never end.
    write_line(std::string(text::invalid_switch) + "T:" + fallback);
    s.error_level = 255;
    return;
  }
  std::string prompt_text(trim_blanks(rest));
  if (show_keys) {
    prompt_text += '[';
    for (std::size_t i = 0; i < keys.size(); ++i) (prompt_text += i ? "," : "") += keys[i];
    prompt_text += "]?";
  }
  write(prompt_text);
  for (;;) {
    const auto key = choice_key(seconds, fallback);
    if (!key) {
      new_line();
      s.error_level = 255;
      return;
    }
    const char answer = exact_case ? *key : upper_key(*key);
    const std::size_t at = keys.find(answer);
    if (answer == '\0' || at == std::string::npos) {
      write("\a");  // not one of the keys: a beep, and wait on
      continue;
    }
    write(std::string_view(&answer, 1));
    new_line();
    s.error_level = static_cast<int>(at + 1);
    return;
  }
}

void command_exit(Session& s, std::string_view rest) {
  const auto [word, after] = first_word(rest);
  (void)after;
  if (auto code = number(word)) s.exit_code = *code & 0xFF;
  s.leaving = true;
}

}  // namespace vornake::pc::interpreter
