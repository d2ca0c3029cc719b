// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/parser.h"

#include <algorithm>

#include "services/platform/interpreter/session.h"

namespace vornake::pc::interpreter {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

std::string_view skip_separators(std::string_view s) {
  while (!s.empty() && is_separator(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string substitute_parameters(const Session& s, std::string_view line) {
  line = line.substr(0, std::min(line.size(), command_line_limit));
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size() && out.size() < command_line_limit; ++i) {
    if (line[i] != '%') {
      // Up to the next percent sign the line is taken as it is.
      const std::size_t percent = std::min(line.find('%', i), line.size());
      out.append(line.substr(i, percent - i));
      i = percent - 1;
      continue;
    }
    if (i + 1 >= line.size()) break;
    const char next = line[i + 1];
    if (next >= '0' && next <= '9') {
      if (s.batch) {
        const std::size_t n = s.batch->shift + static_cast<std::size_t>(next - '0');
        if (n < s.batch->parameters.size()) out += s.batch->parameters[n];
      }
      ++i;
    } else if (next == '%') {
      out += '%';
      ++i;
    } else {
      const std::size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) continue;  // a lone percent sign
      if (const auto value = s.environment.value(line.substr(i + 1, close - i - 1))) out += *value;
      i = close;
    }
  }
  if (out.size() > command_line_limit) out.resize(command_line_limit);
  return out;
}

namespace {

// After a built-in name these end it as a blank would ("ECHO.", "ECHO:", "ECHO[", "CD\\").
bool ends_builtin_name(char c) {
  return c == '.' || c == '\\' || c == ':' || c == '[' || c == ']' || c == '+';
}

}  // namespace

CommandWord split_command(std::string_view line, const std::vector<std::string_view>& builtins) {
  line = skip_separators(line);
  std::size_t end = 0;
  while (end < line.size() && !is_separator(line[end]) && line[end] != '/') ++end;
  // No built-in name holds a dot or a backslash: a name followed by one is the part of the
  // word before the first of them, and a whole word that holds one is no built-in name.
  std::size_t name_end = 0;
  while (name_end < end && !ends_builtin_name(line[name_end])) ++name_end;
  const std::string_view typed = line.substr(0, name_end);
  const auto builtin = std::find_if(builtins.begin(), builtins.end(), [&](std::string_view b) {
    if (b.size() != typed.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i)
      if (b[i] != (typed[i] >= 'a' && typed[i] <= 'z' ? typed[i] - 'a' + 'A' : typed[i])) return false;
    return true;
  });
  if (builtin == builtins.end()) return {std::string(line.substr(0, end)), line.substr(end), {}};
  return {std::string(line.substr(0, name_end)), line.substr(name_end), *builtin};
}

namespace {

bool ends_redirected_name(char c) { return is_separator(c) || c == '<' || c == '>' || c == '|'; }

}  // namespace

bool has_pipe_or_redirection(std::string_view line) {
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '<' || c == '>' || c == '|')) return true;
  }
  return false;
}

Redirections take_redirections(std::string_view line) {
  Redirections r;
  std::size_t i = 0;
  bool quoted = false;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>')) {
      r.command += c;
      ++i;
      continue;
    }
    const bool output = c == '>';
    const bool append = output && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t from = i;
    while (i < line.size() && !ends_redirected_name(line[i])) ++i;
    const std::string name(line.substr(from, i - from));
    if (name.empty()) r.missing_name = true;
    if (output) {
      r.output = name;
      r.append = append;
    } else {
      r.input = name;
    }
  }
  return r;
}

std::vector<std::string_view> split_pipeline(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted || line[i] != '|') continue;
    out.push_back(line.substr(from, i - from));
    from = i + 1;
  }
  out.push_back(line.substr(from));
  return out;
}

std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
  s = skip_separators(s);
  std::size_t end = 0;
  while (end < s.size() && !is_separator(s[end])) ++end;
  return {s.substr(0, end), s.substr(end)};
}

bool Arguments::has(std::string_view sw) const { return std::find(switches.begin(), switches.end(), sw) != switches.end(); }

Arguments split_arguments(std::string_view rest) {
  Arguments out;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (is_separator(rest[i])) {
      ++i;
      continue;
    }
    const bool sw = rest[i] == '/';
    std::size_t end = i + 1;
    while (end < rest.size() && !is_separator(rest[end]) && rest[end] != '/') ++end;
    if (sw)
      out.switches.push_back(upper(rest.substr(i + 1, end - i - 1)));
    else
      out.words.emplace_back(rest.substr(i, end - i));
    i = end;
  }
  return out;
}

CopyWords split_copy_words(std::string_view rest) {
  CopyWords out;
  std::optional<bool> mode;     // the switch that reaches the next names
  CopyName* last = nullptr;     // the name before a switch
  bool after_plus = false;      // a "+" stands before the next name
  std::size_t i = 0;
  while (i < rest.size()) {
    const char c = rest[i];
    if (is_separator(c)) {
      ++i;
      continue;
    }
    if (c == '+') {
      after_plus = true;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < rest.size() && !is_separator(rest[end]) && rest[end] != '/' && rest[end] != '+') ++end;
    const std::string_view word = rest.substr(i, end - i);
    i = end;
    if (c == '/') {
      const std::string sw = upper(word.substr(1));
      if (sw == "A" || sw == "B") {
        mode = sw == "A";
        if (last) last->text = mode;
      } else if (sw == "Y" || sw == "-Y") {
        out.asks_overwrite = true;
      } else if (sw != "V" && out.bad_switch.empty()) {
        out.bad_switch = sw;  // /V: every write is checked anyway
      }
      continue;
    }
    CopyName name{std::string(word), mode};
    if (out.sources.empty() || (after_plus && !out.target)) {
      out.sources.push_back(std::move(name));
      last = &out.sources.back();
    } else if (!out.target) {
      out.target = std::move(name);
      last = &*out.target;
    } else {
      out.too_many = true;
      last = nullptr;
    }
    after_plus = false;
  }
  out.ends_with_plus = after_plus && !out.target;
  return out;
}

std::vector<std::string> split_words(std::string_view rest) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (is_separator(rest[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    out.emplace_back(rest.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string_view label_word(std::string_view word) {
  while (!word.empty() && word.front() == ':') word.remove_prefix(1);
  std::size_t end = 0;
  while (end < word.size() && !is_separator(word[end])) ++end;
  return word.substr(0, std::min<std::size_t>(end, 8));
}

std::string label_name(std::string_view word) { return upper(label_word(word)); }

std::string label_of(std::string_view line) {
  line = trim_blanks(line);
  if (line.empty() || line.front() != ':') return {};
  return label_name(line.substr(1));
}

}  // namespace vornake::pc::interpreter
