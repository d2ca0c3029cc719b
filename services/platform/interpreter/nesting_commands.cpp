// SPDX-License-Identifier: GPL-2.0-or-later
// CALL and FOR: commands that run other commands.
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace {

// The values of a FOR set: a name with wildcards stands for the matching files, written with
// the folder part as given; every other word stands for itself. The files of every name are
// found before the first command runs, and walked one at a time, never held as values.
class ForValues {
 public:
  explicit ForValues(std::string_view set) {
    for (std::string& item : split_words(set)) {
      Item it{std::move(item), {}, {}};
      if (dos_has_wildcards(it.word)) {
        const std::size_t cut = it.word.find_last_of("\\:");
        it.folder_part = cut == std::string::npos ? std::string() : it.word.substr(0, cut + 1);
        it.files = find_files(it.word).files;
      }
      items_.push_back(std::move(it));
    }
  }
  // Calls `visit` with each value in order until it returns false.
  template <class Visit>
  void each(const Visit& visit) const {
    for (const Item& it : items_) {
      if (!dos_has_wildcards(it.word)) {
        if (!visit(it.word)) return;
        continue;
      }
      for (const DosEntry& e : it.files)
        if (!visit(it.folder_part + e.name)) return;
    }
  }

 private:
  struct Item {
    std::string word;
    std::string folder_part;
    DosFolderEntries files;
  };
  std::vector<Item> items_;
};

// The command with every "%V" of the variable replaced by the value.
std::string with_value(std::string_view command, char variable, std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
      out += value;
      ++i;
    } else {
      out += command[i];
    }
  }
  return out;
}

// "IN" or "DO" at the start of `s` (after separators), with what follows; nothing when absent.
std::optional<std::string_view> after_keyword(std::string_view s, std::string_view keyword) {
  s = skip_separators(s);
  if (s.size() < keyword.size() || upper(s.substr(0, keyword.size())) != keyword) return std::nullopt;
  s.remove_prefix(keyword.size());
  if (!s.empty() && !is_separator(s.front()) && s.front() != '(') return std::nullopt;
  return s;
}

struct ForScope {
  Session& s;
  explicit ForScope(Session& session) : s(session) { s.in_for = true; }
  ~ForScope() { s.in_for = false; }
};

}  // namespace

// CALL runs a batch file to its end with its own parameters and comes back to the line after
// the CALL; EXIT in it ends the interpreter. Any other command is just run.
void command_call(Session& s, std::string_view rest) {
  if (skip_separators(rest).empty()) return;
  const NestingLevel level;
  if (level.refused()) {
    write_line(text::out_of_memory);
    return;
  }
  std::optional<Batch> caller = std::move(s.batch);
  s.batch.reset();
  const bool caller_echo = s.echo;
  const bool caller_in_for = s.in_for;
  s.in_for = false;  // the called batch file may have a FOR of its own
  run_command(s, rest);
  run_batches(s);
  s.in_for = caller_in_for;
  if (s.leaving) return;
  s.batch = std::move(caller);
  s.echo = caller_echo;
}

// FOR %V IN (set) DO command: the command once for every value of the set, each shown after
// the prompt while ECHO is on. In a batch file the variable is written "%%V".
void command_for(Session& s, std::string_view rest) {
  if (s.in_for) return write_line(text::for_nested);
  std::string_view r = skip_separators(rest);
  if (r.size() < 3 || r[0] != '%' || is_separator(r[1]) || !is_separator(r[2])) return write_line(text::syntax_error);
  const char variable = r[1];
  const auto in = after_keyword(r.substr(2), "IN");
  if (!in) return write_line(text::syntax_error);
  r = skip_separators(*in);
  const std::size_t close = r.find(')');
  if (r.empty() || r.front() != '(' || close == std::string_view::npos) return write_line(text::syntax_error);
  const std::string_view set = r.substr(1, close - 1);
  const auto command = after_keyword(r.substr(close + 1), "DO");
  if (!command || skip_separators(*command).empty()) return write_line(text::syntax_error);

  const ForScope scope(s);
  const std::size_t before = s.batches_started;
  ForValues(set).each([&](const std::string& value) {
    const std::string line = with_value(skip_separators(*command), variable, value);
    if (s.echo) {
      if (!at_line_start()) new_line();
      new_line();
      write(prompt(s));
      write_line(line);
    }
    run_command(s, line);
    // A batch file named without CALL takes the place of the one that ran the FOR.
    return !(s.leaving || went_on_to_batch(s, before));
  });
}

}  // namespace vornake::pc::interpreter
