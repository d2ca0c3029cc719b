// SPDX-License-Identifier: GPL-2.0-or-later
// COPY, DEL, REN and TYPE.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include "services/platform/dos.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"
#include "services/platform/interpreter/question.h"
#include "services/platform/interpreter/redirection.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

// COPY (by the extension the disk's -.BAT relies on) and XCOPY (a program of its own in DOS)
// report a failure in the error level; DEL, REN, TYPE and DIR only say what went wrong and
// leave the error level as the last program left it.
void fail(Session& s, std::string_view message, int level = 1) {
  write_line(message);
  s.error_level = level;
}

void say(std::string_view message) { write_line(message); }

// TYPE reads and shows this many bytes at a time.
constexpr std::size_t type_block_size = 32768;


struct Source {
  DosPath path;
  DosEntry entry;
  bool text = false;  // read up to its first end-of-file byte (/A)
};

// What is typed for COPY CON and TYPE CON, a line at a time (so a text of any length needs the
// memory of a line): lines up to the one with Ctrl-Z or F6 (1Ah), each ended with CR LF; the
// Ctrl-Z and the rest of its line are not part of the text. Redirected input gives its lines
// up to its end or its end-of-file byte, without an echo of its own.
class ConsoleText {
 public:
  std::optional<std::string> next() {
    if (ended_) return std::nullopt;
    std::optional<std::string> line = read_line(command_line_limit, LineEcho::device);
    if (!line) {
      ended_ = true;
      return std::nullopt;
    }
    if (const std::size_t eof = line->find('\x1A'); eof != std::string::npos) {
      ended_ = true;
      line->resize(eof);
      return line;
    }
    return *line + "\r\n";
  }

 private:
  bool ended_ = false;
};

// A file's bytes on the screen up to its end-of-file byte 1Ah, a block at a time: a file of
// any size needs one block of memory. A pipe or device is not opened: it could wait for ever
// or never end.
DosError show_file(const fs::path& host) {
  std::error_code ec;
  if (!fs::is_regular_file(host, ec)) return DosError::access_denied;
  std::ifstream in(host, std::ios::binary);
  if (!in) return DosError::access_denied;
  std::string block(type_block_size, '\0');
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
    const std::size_t eof = got.find('\x1A');
    write(got.substr(0, eof));
    if (eof != std::string_view::npos || !in) break;
    // A host turn per block: a huge file shown into a file, NUL or a pipe notices a stop.
    host_pace(PacePoint::file_block);
  }
  return in.bad() ? DosError::read_fault : DosError::none;
}

// COPY from NUL (nothing) or CON (what is typed) into a file or onto a device.
void copy_from_device(Session& s, Device from, const std::string& target, const std::optional<Device>& onto) {
  if (target.empty()) return fail(s, text::onto_itself);
  ConsoleText typed;
  // NUL gives nothing; CON its lines, each written as it comes.
  const std::function<std::optional<std::string>()> pieces = [&]() -> std::optional<std::string> {
    if (from != DeviceKind::con) return std::nullopt;
    return typed.next();
  };
  if (onto) {
    while (const auto piece = pieces())
      if (*onto == DeviceKind::con) write(*piece);
    report_copied(1);
    s.error_level = 0;
    return;
  }
  const Destination dest = copy_destination(target);
  DosError failure = dest.error;
  // A device gives no file name to copy under: a folder alone is no target.
  if (failure == DosError::none && (dest.is_folder || dos_has_wildcards(dest.name))) failure = DosError::access_denied;
  if (failure == DosError::none && copy_one(dest, dest.name, {}, failure, &pieces) == CopyStep::copied) {
    report_copied(1);
    s.error_level = 0;
    return;
  }
  write_line(dest.error != DosError::none ? lookup_failure_text(dest.error)
             : failure == DosError::path_not_found ? text::path_not_found
                                                     : write_failure_text(failure));
  report_copied(0);
  s.error_level = 1;
}

// COPY NAME+,, (with /B, as DOS 5 documents it): each file is copied onto itself and so gets
// the present date and time. Without /B it is a text copy, as any concatenation is: the file
// is cut at its first end-of-file byte and ends with one.
void touch(Session& s, const CopyName& name) {
  const FileSet set = find_files(name.name);
  if (set.error == DosError::invalid_drive) return fail(s, text::invalid_drive);
  const bool text = name.text.value_or(true);
  TextMode mode{{text}, text};
  unsigned copied = 0;
  for (const DosEntry& e : set.files) {
    write_line(dos_path_text(child(set.folder, e.name)));
    if (const DosError failure = write_from(e.host_path, {e.host_path}, false, mode); failure != DosError::none) {
      write_line(write_failure_text(failure));
      report_copied(copied);
      s.error_level = 1;
      return;
    }
    ++copied;
  }
  if (copied == 0) write_line(text::file_not_found);
  report_copied(copied);
  s.error_level = copied ? 0 : 1;
}

}  // namespace

void command_copy(Session& s, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  const CopyWords copy_words = split_copy_words(rest);
  if (!copy_words.bad_switch.empty()) return fail(s, std::string(text::invalid_switch) + copy_words.bad_switch);
  // /Y and /-Y came with DOS 6, whose COPY in a batch file replaces without asking as DOS 5's
  // always does: from DOS 6 on they are taken and change nothing.
  if (copy_words.asks_overwrite && dos_major_version() < first_dos_with_overwrite_switch)
    return fail(s, std::string(text::invalid_switch) + "Y");
  if (copy_words.sources.empty()) return fail(s, text::parameter_missing);
  if (copy_words.too_many) return fail(s, text::too_many_parameters);
  std::vector<std::string> words{copy_words.sources.front().name};
  if (copy_words.target) words.push_back(copy_words.target->name);
  if (copy_words.ends_with_plus && copy_words.sources.size() == 1 && !copy_words.target)
    return touch(s, copy_words.sources.front());

  // The files of each name joined by "+", walked in order, never held all at once: a copy of
  // many files costs the same memory as a copy of one.
  std::vector<FileSet> sets;
  bool named_many = false;  // wildcards, a folder or "+": the names are shown as they are copied
  std::vector<std::string> source_names;
  for (const CopyName& n : copy_words.sources) source_names.push_back(n.name);
  const bool joining = source_names.size() > 1;
  // NUL, CON and PRN are devices in every folder, as source or as target.
  const std::optional<Device> onto_device = words.size() > 1 ? device_at(words[1]) : std::nullopt;
  const std::optional<Device> from_device = joining ? std::nullopt : device_at(source_names.front());
  if (from_device && from_device->absent()) return fail(s, absent_device_text(*from_device));
  if (onto_device && onto_device->absent()) return fail(s, absent_device_text(*onto_device));
  if (from_device) return copy_from_device(s, *from_device, words.size() > 1 ? words[1] : std::string(), onto_device);
  for (const std::string& source_name : source_names) {
    FileSet set = find_files(source_name);
    named_many = named_many || set.wildcard || joining;
    if (set.error == DosError::invalid_drive) return fail(s, text::invalid_drive);
    sets.push_back(std::move(set));
  }
  // A concatenation (A+B) and a copy of many files or of a wildcard onto one file are text
  // copies unless /B says otherwise: each source is read up to its first end-of-file byte and
  // the target ends with one. Any other copy is binary unless /A says otherwise.
  bool combining = joining;
  std::vector<bool> text_sets;
  // Calls `visit` with each source in order until it returns false; false when it did.
  auto each_source = [&](auto&& visit) {
    for (std::size_t i = 0; i < sets.size(); ++i)
      for (const DosEntry& e : sets[i].files)
        if (!visit(Source{child(sets[i].folder, e.name), e, text_sets[i]})) return false;
    return true;
  };
  auto decide_modes = [&] {
    text_sets.clear();
    for (const CopyName& n : copy_words.sources) text_sets.push_back(n.text.value_or(combining));
  };
  decide_modes();
  // Whether there are as many sources as `count`, counting no further.
  auto at_least = [&](unsigned count) {
    unsigned seen = 0;
    each_source([&](const Source&) { return ++seen < count; });
    return seen >= count;
  };
  if (!at_least(1)) {
    write_line(text::file_not_found);
    report_copied(0);
    s.error_level = 1;
    return;
  }

  if (onto_device) {
    // Onto NUL the files are read for nothing; onto CON they are shown.
    unsigned shown_count = 0;
    DosError shown = DosError::none;
    each_source([&](const Source& src) {
      if (named_many) write_line(dos_path_text(src.path));
      shown = *onto_device == DeviceKind::con ? show_file(src.entry.host_path) : DosError::none;
      ++shown_count;
      return shown == DosError::none;
    });
    if (shown != DosError::none) return fail(s, shown == DosError::read_fault ? text::read_fault : text::access_denied);
    report_copied(joining ? 1 : shown_count);
    s.error_level = 0;
    return;
  }

  const Destination dest = copy_destination(words.size() > 1 ? words[1] : std::string());
  if (dest.error != DosError::none) {
    write_line(lookup_failure_text(dest.error));
    report_copied(0);
    s.error_level = 1;
    return;
  }

  const bool pattern = !dest.is_folder && dos_has_wildcards(dest.name);
  if (!dest.is_folder && !pattern && (sets.front().wildcard || at_least(2))) combining = true;
  decide_modes();
  const bool text_target = copy_words.target && copy_words.target->text ? *copy_words.target->text
                                                                          : copy_words.sources.back().text.value_or(combining);
  auto target_for = [&](const Source& src) {
    if (dest.is_folder) return child(dest.folder, src.entry.name);
    return child(dest.folder, pattern ? dos_apply_pattern(dest.name, src.entry.name) : dest.name);
  };
  unsigned copied = 0;
  // One target from the sources `walk` goes through (each source's name is shown first when
  // many were named); false after a failure, which has been reported.
  auto copy_job = [&](const DosPath& target, const SourceWalk& sources, const std::function<void()>& show_names) {
    if (named_many) show_names();
    DosError failure = DosError::none;
    switch (copy_one(dest, target.components.back(), sources, failure, text_target)) {
      case CopyStep::copied: ++copied; return true;
      case CopyStep::onto_itself: write_line(text::onto_itself); break;
      case CopyStep::failed: write_line(failure == DosError::path_not_found ? text::path_not_found : write_failure_text(failure)); break;
    }
    report_copied(copied);
    s.error_level = 1;
    return false;
  };
  if (joining || (!dest.is_folder && !pattern && at_least(2))) {
    // All sources into one target, walked as the copy needs them and never held. The target
    // may be among the sources, in any place: the joined file is written to a new file first,
    // so the target's old bytes are still there to be read where it stands.
    std::optional<Source> first;
    each_source([&](const Source& src) {
      first = src;
      return false;
    });
    const SourceWalk all{[&](const SourceVisit& visit) {
                           each_source([&](const Source& src) { return visit(src.entry.host_path, src.text); });
                         },
                         at_least(2) ? nullptr : &first->entry.host_path};
    if (!copy_job(target_for(*first), all, [&] {
          each_source([&](const Source& src) {
            write_line(dos_path_text(src.path));
            return true;
          });
        }))
      return;
  } else if (!each_source([&](const Source& src) {
               const SourceWalk one{[&](const SourceVisit& visit) { visit(src.entry.host_path, src.text); },
                                    &src.entry.host_path};
               return copy_job(target_for(src), one, [&] { write_line(dos_path_text(src.path)); });
             })) {
    return;
  }
  report_copied(copied);
  s.error_level = 0;
}

void command_del(Session&, std::string_view rest) {
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return say(text::parameter_missing);
  if (args.words.size() > 1) return say(text::too_many_parameters);
  for (const std::string& sw : args.switches)
    if (sw != "P") return say(std::string(text::invalid_switch) + sw);
  const bool each = args.has("P");  // DEL /P asks before each file
  const FileSet set = find_files(args.words[0]);
  if (set.error == DosError::invalid_drive || set.error == DosError::path_not_found)
    return say(lookup_failure_text(set.error));
  if (!each && dos_fcb_form(set.pattern) == std::string(11, '?')) {
    write_line(text::delete_all);
    write(text::are_you_sure);
    const auto key = read_key();
    const char answer = key ? static_cast<char>(*key & 0xFF) : 'N';
    if (answer >= 0x20) write(std::string_view(&answer, 1));
    new_line();
    if (answer != 'J' && answer != 'j') return;
  }
  if (set.files.empty()) return say(text::file_not_found);
  for (const DosEntry& f : set.files) {
    if (each) {
      const char answer = ask(dos_path_text(child(set.folder, f.name)) + std::string(text::delete_this), "JN");
      if (answer == 'N') continue;
      if (answer != 'J') return;  // Ctrl-C, or no key can come any more: nothing else goes
    }
    std::error_code ec;
    if (!fs::remove(f.host_path, ec) || ec) return say(text::access_denied);
  }
}

void command_ren(Session&, std::string_view rest) {
  const Arguments args = split_arguments(rest);
  if (args.words.size() < 2) return say(text::parameter_missing);
  if (args.words.size() > 2) return say(text::too_many_parameters);
  const std::string& new_word = args.words[1];
  if (new_word.find_first_of(":\\/") != std::string::npos) return say(text::syntax_error);
  const auto new_pattern = dos_name_form(new_word, true);
  if (!new_pattern) return say(text::duplicate_or_not_found);
  const FileSet set = find_files(args.words[0]);
  if (set.error == DosError::invalid_drive) return say(text::invalid_drive);
  if (set.files.empty()) return say(text::duplicate_or_not_found);
  bool any_failed = false;
  for (const DosEntry& f : set.files) {
    const std::string new_name = dos_apply_pattern(*new_pattern, f.name);
    if (!dos_name_form(new_name) || *dos_name_form(new_name) != new_name) {
      any_failed = true;
      continue;
    }
    const ResolvedPath target = dos_resolve(child(set.folder, new_name));
    if (target.error == DosError::none) {
      if (!same_file(target.host_path, f.host_path)) any_failed = true;
      continue;  // the same file (or one that is there already)
    }
    std::error_code ec;
    fs::rename(f.host_path, set.host_folder / new_name, ec);
    if (ec) any_failed = true;
  }
  if (any_failed) return say(text::duplicate_or_not_found);
}

void command_type(Session&, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return say(text::parameter_missing);
  if (args.words.size() > 1) return say(text::too_many_parameters);
  const ParsedPath parsed = dos_parse_path(args.words[0]);
  if (parsed.error == DosError::invalid_drive) return say(text::invalid_drive);
  const ResolvedPath at = parsed.error == DosError::none ? dos_resolve(parsed.path) : ResolvedPath{parsed.error, {}};
  if (const auto device = device_at(args.words[0])) {
    if (device->absent()) return say(absent_device_text(*device));
    if (*device == DeviceKind::con) {
      ConsoleText typed;
      while (const auto piece = typed.next()) write(*piece);
    }
    return;
  }
  std::error_code ec;
  if (at.error != DosError::none || fs::is_directory(at.host_path, ec)) return say(text::file_not_found);
  const DosError shown = show_file(at.host_path);
  if (shown == DosError::read_fault) return say(text::read_fault);
  if (shown != DosError::none) return say(text::access_denied);
}

}  // namespace vornake::pc::interpreter
