// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/interpreter.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "services/platform/dos.h"
#include "services/platform/dos_exec.h"
#include "services/platform/dos_paths.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"
#include "services/platform/interpreter/redirection.h"
#include "services/platform/interpreter/session.h"

namespace vornake::pc::interpreter {
namespace {

using CommandFunction = void (*)(Session&, std::string_view);
struct Builtin {
  std::string_view name;
  CommandFunction run;
};

constexpr Builtin builtins[] = {
    {"ECHO", command_echo},   {"REM", command_rem},     {"SET", command_set},     {"IF", command_if},
    {"GOTO", command_goto},   {"SHIFT", command_shift}, {"PAUSE", command_pause}, {"CLS", command_cls},
    {"EXIT", command_exit},   {"CD", command_cd},       {"CHDIR", command_cd},    {"MD", command_md},
    {"MKDIR", command_md},    {"RD", command_rd},       {"RMDIR", command_rd},    {"COPY", command_copy},
    {"XCOPY", command_xcopy}, {"DEL", command_del},     {"ERASE", command_del},   {"REN", command_ren},
    {"RENAME", command_ren},  {"TYPE", command_type},   {"DIR", command_dir},     {"CALL", command_call},
    {"FOR", command_for},     {"VER", command_ver},     {"CHOICE", command_choice}, {"PATH", command_path},
    {"PROMPT", command_prompt}, {"BREAK", command_break},   {"VERIFY", command_verify},
};

// CHOICE came with DOS 6; before that it is an unknown name like any other.
constexpr int first_dos_with_choice = 6;

// How deep CALL and COMMAND may nest.
constexpr int deepest_nesting = 32;
int nesting = 0;

const std::vector<std::string_view>& builtin_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const Builtin& b : builtins) n.push_back(b.name);
    return n;
  }();
  return names;
}

// Built-in commands that neither write to a drive nor wait for a key: after them a batch
// file's kept lines still stand for the file. Any other command (a new one too) may change it
// (TYPE CON and DIR /P wait for keys); IF, FOR and CALL run their commands through
// run_simple_command, which looks at those.
constexpr std::string_view reading_only[] = {"ECHO", "REM",  "SET", "IF",  "GOTO", "SHIFT", "CLS",
                                             "EXIT", "CD",   "CHDIR", "CALL", "FOR", "VER",  "PATH", "PROMPT",
                                             "BREAK", "VERIFY"};
bool leaves_files_alone(std::string_view name) {
  return std::find(std::begin(reading_only), std::end(reading_only), name) != std::end(reading_only);
}

// COMMAND or COMMAND.COM, in any folder: the model's interpreter is built in, so it runs
// whether or not such a file is on the drive.
bool names_interpreter(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\:");
  const std::string last = upper(cut == std::string_view::npos ? name : name.substr(cut + 1));
  return last == "COMMAND" || last == "COMMAND.COM";
}

void run_nested_interpreter(Session& s, std::string_view rest) {
  const NestingLevel level;
  if (level.refused()) {
    write_line(text::out_of_memory);  // the program could not be loaded: no error level
    return;
  }
  s.error_level = run_interpreter(s.environment.strings(), rest);
}

// A name that is not built in: a batch file, named with or without ".BAT", or the command
// interpreter. A program file (.COM, .EXE) is found too but cannot run here.
void run_external(Session& s, const std::string& name, std::string_view rest) {
  if (names_interpreter(name)) return run_nested_interpreter(s, rest);
  const ParsedPath parsed = dos_parse_path(name);
  bool found = false;
  if (parsed.error == DosError::none && !parsed.trailing_backslash && !parsed.path.components.empty() &&
      !dos_has_wildcards(parsed.path.components.back())) {
    const std::string& last = parsed.path.components.back();
    const std::size_t dot = last.find('.');
    const std::string ext = dot == std::string::npos ? "" : last.substr(dot + 1);
    std::vector<std::string> tries;
    if (ext.empty()) {
      for (const char* e : {".COM", ".EXE", ".BAT"}) tries.push_back(last + e);
    } else if (ext == "BAT" || ext == "COM" || ext == "EXE") {
      tries.push_back(last);
    }
    for (const std::string& t : tries) {
      DosPath p = parsed.path;
      p.components.back() = t;
      const ResolvedPath at = dos_resolve(p);
      std::error_code ec;
      if (at.error != DosError::none || !std::filesystem::is_regular_file(at.host_path, ec)) continue;
      found = true;
      if (t.size() > 4 && t.compare(t.size() - 4, 4, ".BAT") == 0) {
        start_batch(s, name, at.host_path, split_words(rest));
        return;
      }
      break;
    }
  }
  // A program that is there but cannot run gets the same answer as a missing one.
  if (!found && parsed.error == DosError::none) dos_note_missing(parsed.path);
  // Nothing ran, so the error level stays what the last program left.
  write_line(text::bad_command);
  s.not_found = true;
}

// What run_batch_line makes of a line that needs no substitution, when that is a built-in
// command without redirections: it takes the same steps.
PreparedLine prepare_line(std::string_view raw) {
  PreparedLine p;
  p.kind = PreparedLine::each_time;
  const std::string_view line = raw.substr(0, std::min(raw.size(), command_line_limit));
  if (line.find('%') != std::string_view::npos) return p;
  std::string_view view = trim_blanks(line);
  while (!view.empty() && view.front() == '@') {
    p.quiet = true;
    view = trim_blanks(view.substr(1));
  }
  if (view.empty() || view.front() == ':') return p;
  if (has_pipe_or_redirection(view)) return p;
  const std::string_view command = skip_separators(view);
  if (command.empty()) return p;
  const CommandWord word = split_command(command, builtin_names());
  const auto named = std::find_if(std::begin(builtins), std::end(builtins),
                                  [&](const Builtin& b) { return b.name.data() == word.builtin.data(); });
  if (named == std::end(builtins) || named->name == "CHOICE") return p;  // CHOICE depends on the DOS version
  p.kind = PreparedLine::as_written;
  p.may_change_files = !leaves_files_alone(named->name);
  p.from = static_cast<std::uint8_t>(view.data() - line.data());
  p.length = static_cast<std::uint8_t>(view.size());
  p.rest = static_cast<std::uint8_t>(word.rest.data() - line.data());
  p.builtin = static_cast<std::uint8_t>(named - std::begin(builtins));
  return p;
}

// One line of the batch file: parameters substituted, labels skipped, "@" and ECHO honoured.
void run_batch_line(Session& s, std::string_view raw) {
  // A label line (or a blank one) runs nothing, whatever a substitution would make of it:
  // what stands before its first percent sign is kept as it is.
  if (const std::string_view start = trim_blanks(raw); start.empty() || start.front() == ':') return;
  std::string line = substitute_parameters(s, raw);
  std::string_view view = trim_blanks(line);
  if (view.empty() || view.front() == ':') return;
  bool quiet = false;
  while (!view.empty() && view.front() == '@') {
    quiet = true;
    view = trim_blanks(view.substr(1));
  }
  if (view.empty()) return;
  if (s.echo && !quiet) {
    if (!at_line_start()) new_line();
    new_line();
    write(prompt(s));
    write_line(view);
  }
  run_command(s, view);
}

}  // namespace

void run_batches(Session& s) {
  while (s.batch && !s.leaving) {
    Batch& b = *s.batch;
    const std::uint64_t at = b.next;
    const BatchFile::Read read = b.file->line_at(at);
    if (read.status != BatchFile::Status::line) {
      if (read.status == BatchFile::Status::missing) write_line(text::batch_file_missing);
      s.batch.reset();
      s.echo = true;  // the interactive prompt is always shown again
      break;
    }
    BatchLine& l = *read.line;
    b.next = l.next;
    if (l.prepared.kind == PreparedLine::not_yet) l.prepared = prepare_line(l.text);
    if (l.prepared.kind == PreparedLine::as_written) {
      const PreparedLine p = l.prepared;
      // The command gets its own copy of the line: it may start another batch file.
      const std::string line = l.text.substr(0, p.from + p.length);
      if (s.echo && !p.quiet) {
        if (!at_line_start()) new_line();
        new_line();
        write(prompt(s));
        write_line(std::string_view(line).substr(p.from));
      }
      if (p.jump) {
        b.next = p.jump;  // this GOTO found its label before, and the file has not changed since
      } else {
        if (p.may_change_files) note_files_may_change();
        const CommandFunction run = builtins[p.builtin].run;
        const std::size_t id = b.id;
        run(s, std::string_view(line).substr(p.rest));
        // A GOTO that found its label (the batch file goes on) remembers where it went.
        if (run == command_goto && s.batch && s.batch->id == id && !s.leaving)
          if (BatchLine* again = s.batch->file->kept(at)) again->prepared.jump = s.batch->next;
      }
    } else {
      // The line is read (substituted into a string of its own) before any command of it runs.
      run_batch_line(s, l.text);
    }
    // A host turn per line keeps a window responsive, and closable, even in a GOTO loop that
    // neither writes nor reads a key; the headless host counts machine time for it.
    host_pace(PacePoint::batch_line);
  }
}

bool went_on_to_batch(const Session& s, std::size_t before) { return s.batch && s.batch->id > before; }

NestingLevel::NestingLevel() : refused_(nesting >= deepest_nesting) {
  if (!refused_) ++nesting;
}

NestingLevel::~NestingLevel() {
  if (!refused_) --nesting;
}

std::optional<std::string> environment_value(const Session& s, std::string_view name) {
  const auto value = s.environment.value(name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

void start_batch(Session& s, std::string name, std::filesystem::path file, std::vector<std::string> arguments) {
  Batch b;
  b.parameters.push_back(std::move(name));
  for (auto& a : arguments) b.parameters.push_back(std::move(a));
  b.file = std::make_unique<BatchFile>(std::move(file));
  b.id = ++s.batches_started;
  s.batch = std::move(b);
}

void run_command(Session& s, std::string_view line) {
  if (has_pipe_or_redirection(line)) {
    note_files_may_change();  // an output may go into a batch file
    return run_with_redirections(s, line);
  }
  run_simple_command(s, line);
}

void run_simple_command(Session& s, std::string_view line) {
  line = skip_separators(line);
  if (line.empty()) return;
  const CommandWord word = split_command(line, builtin_names());
  // "C:" changes the drive; so does "C:\" as installers write it (the drive's current
  // directory stays what it was, as with "C:").
  if ((word.name.size() == 2 || (word.name.size() == 3 && word.name[2] == '\\')) && word.name[1] == ':' &&
      trim_blanks(word.rest).empty()) {
    const char letter = upper(word.name)[0];
    if (letter >= 'A' && letter <= 'Z') {
      change_drive(s, letter - 'A');
      return;
    }
  }
  for (const Builtin& b : builtins) {
    // The name split_command found is one of these very views.
    if (word.builtin.data() == b.name.data() && (b.name != "CHOICE" || dos_major_version() >= first_dos_with_choice)) {
      if (!leaves_files_alone(b.name)) note_files_may_change();
      b.run(s, word.rest);
      return;
    }
  }
  note_files_may_change();
  run_external(s, word.name, word.rest);
}

namespace {

// Where "/C" stands among the interpreter's switches ("/E:1024 /C X"), or npos.
std::size_t slash_c(std::string_view command) {
  for (std::size_t i = 0; i + 1 < command.size(); ++i)
    if (command[i] == '/' && (command[i + 1] == 'C' || command[i + 1] == 'c') && (i == 0 || is_separator(command[i - 1])))
      return i;
  return std::string_view::npos;
}

}  // namespace

int run_interpreter(std::vector<std::string> environment, std::string_view command) {
  Session s;
  s.environment = DosEnvironment(environment);
  if (const std::size_t c = slash_c(command); c != std::string_view::npos) {
    const std::size_t before = s.batches_started;
    run_command(s, command.substr(c + 2));
    // A "/C" command that names nothing that can run ends the interpreter with 1, so the
    // program that started it (setup) learns that nothing was done; the error level inside a
    // batch file (started directly or through CALL) stays as DOS leaves it.
    const bool nothing_ran = s.not_found && s.batches_started == before;
    run_batches(s);
    return s.exit_code.value_or(nothing_ran ? 1 : s.error_level);
  }
  // At the prompt: a blank line after every command that was not empty, as DOS leaves it.
  // ECHO OFF typed at the prompt hides the prompt (and that line) until ECHO ON.
  while (!s.leaving) {
    if (!at_line_start()) new_line();
    if (s.echo) write(prompt(s));
    const auto line = read_line();
    if (!line) {  // no key can come any more, or the input file has ended
      new_line();
      break;
    }
    if (skip_separators(*line).empty()) continue;
    run_command(s, *line);
    run_batches(s);
    if (s.leaving) break;
    if (!at_line_start()) new_line();
    if (s.echo) new_line();
  }
  return s.exit_code.value_or(s.error_level);
}

}  // namespace vornake::pc::interpreter

namespace vornake::pc {

int run_command_interpreter(std::string_view command_tail) {
  // DOS ends the command line at the first carriage return: what follows it in the tail is
  // no part of the command, even when the count takes it in.
  std::string_view command = command_tail_text(command_tail);
  command = command.substr(0, command.find('\r'));
  return interpreter::run_interpreter(dos_environment(), command);
}

}  // namespace vornake::pc
