// COPY, XCOPY, DEL, REN, TYPE and DIR.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

#include "services/platform/host_port.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"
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

std::string right_aligned(std::uintmax_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

// TYPE reads and shows this many bytes at a time.
constexpr std::size_t type_block_size = 32768;

void report_copied(unsigned count) { write_line(right_aligned(count, 9) + std::string(text::files_copied)); }

std::string_view lookup_failure_text(DosError e) {
  switch (e) {
    case DosError::invalid_drive: return text::invalid_drive;
    case DosError::path_not_found: return text::path_not_found;
    default: return text::file_not_found;
  }
}

// The words of COPY: sources joined by "+" (with or without blanks around it) are one word.
std::vector<std::string> join_plus(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& w : words) {
    if (!out.empty() && (out.back().back() == '+' || w.front() == '+'))
      out.back() += w;
    else
      out.push_back(w);
  }
  return out;
}

std::vector<std::string> split_plus(const std::string& word) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= word.size()) {
    const std::size_t to = std::min(word.find('+', from), word.size());
    if (to > from) out.push_back(word.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

struct Source {
  DosPath path;
  DosEntry entry;
};

// Where copies go: a folder (each file under its own name), a wildcard pattern in a folder,
// or one file.
struct Destination {
  DosError error = DosError::none;
  DosPath folder;
  fs::path host_folder;
  bool is_folder = false;
  bool unusable_name = false;  // the name itself is wrong: ".." above the root, a bad character
  std::string name;  // the file name or the pattern when not a folder
};

Destination copy_destination(const std::string& word) {
  Destination d;
  const ParsedPath parsed = dos_parse_path(word);
  if (parsed.error != DosError::none) {
    d.error = parsed.error == DosError::invalid_drive ? DosError::invalid_drive : DosError::path_not_found;
    d.unusable_name = parsed.error != DosError::invalid_drive;
    return d;
  }
  std::error_code ec;
  const ResolvedPath whole = dos_resolve(parsed.path);
  if (word.empty() || parsed.trailing_backslash || parsed.path.components.empty() ||
      (whole.error == DosError::none && fs::is_directory(whole.host_path, ec))) {
    d.is_folder = true;
    d.folder = parsed.path;
    if (whole.error != DosError::none || !fs::is_directory(whole.host_path, ec)) d.error = DosError::path_not_found;
    d.host_folder = whole.host_path;
    return d;
  }
  d.folder = parsed.path;
  d.name = d.folder.components.back();
  d.folder.components.pop_back();
  const ResolvedPath folder = dos_resolve(d.folder);
  if (folder.error != DosError::none || !fs::is_directory(folder.host_path, ec)) d.error = DosError::path_not_found;
  d.host_folder = folder.host_path;
  return d;
}

// One COPY or XCOPY write: refuses a file onto itself; the caller reports the failure.
enum class CopyStep { copied, onto_itself, failed };
// `name` in the destination's folder, which copy_destination found to be a folder.
// `bytes`, when given, are written instead of the sources (COPY from a device).
CopyStep copy_one(const Destination& dest, const std::string& name, const std::vector<fs::path>& sources,
                  DosError& failure, const std::string* bytes = nullptr) {
  if (dos_has_wildcards(name) || name.empty() || name == "." || name == "..") {
    failure = DosError::path_not_found;
    return CopyStep::failed;
  }
  // The folder's listing says whether the target is there already: only then can it be a
  // source or a folder.
  fs::path host = dest.host_folder / name;
  if (const auto existing = dos_find_entry(dest.host_folder, name)) {
    if (!dos_entry_inside_drive(dest.folder.drive, *existing)) {
      failure = DosError::access_denied;
      return CopyStep::failed;
    }
    host = existing->host_path;
    if (sources.size() == 1 && same_file(sources.front(), host)) return CopyStep::onto_itself;
    if (existing->directory) {
      failure = DosError::access_denied;
      return CopyStep::failed;
    }
  }
  failure = bytes ? write_bytes(host, *bytes) : write_from(host, sources, sources.size() == 1);
  return failure == DosError::none ? CopyStep::copied : CopyStep::failed;
}

// What is typed for COPY CON and TYPE CON: lines up to the one with Ctrl-Z or F6 (1Ah), each
// ended with CR LF; the Ctrl-Z and the rest of its line are not part of the text. Redirected
// input gives its lines up to its end or its end-of-file byte, without an echo of its own.
std::string console_text() {
  std::string text;
  while (const auto line = read_line(command_line_limit, LineEcho::device)) {
    const std::size_t eof = line->find('\x1A');
    text += line->substr(0, eof);
    if (eof != std::string::npos) break;
    text += "\r\n";
  }
  return text;
}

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
  const std::string bytes = from == DeviceKind::con ? console_text() : std::string();
  if (onto) {
    if (*onto == DeviceKind::con) write(bytes);
    report_copied(1);
    s.error_level = 0;
    return;
  }
  const Destination dest = copy_destination(target);
  DosError failure = dest.error;
  // A device gives no file name to copy under: a folder alone is no target.
  if (failure == DosError::none && (dest.is_folder || dos_has_wildcards(dest.name))) failure = DosError::access_denied;
  if (failure == DosError::none && copy_one(dest, dest.name, {}, failure, &bytes) == CopyStep::copied) {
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

}  // namespace

void command_copy(Session& s, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  const std::vector<std::string> words = join_plus(split_arguments(rest).words);
  if (words.empty()) return fail(s, text::parameter_missing);
  if (words.size() > 2) return fail(s, text::too_many_parameters);

  // The files of each name joined by "+", walked in order, never held all at once: a copy of
  // many files costs the same memory as a copy of one.
  std::vector<FileSet> sets;
  bool named_many = false;  // wildcards, a folder or "+": the names are shown as they are copied
  const std::vector<std::string> source_names = split_plus(words[0]);
  if (source_names.empty()) return fail(s, text::syntax_error);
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
  // Calls `visit` with each source in order until it returns false; false when it did.
  auto each_source = [&](auto&& visit) {
    for (const FileSet& set : sets)
      for (const DosEntry& e : set.files)
        if (!visit(Source{child(set.folder, e.name), e})) return false;
    return true;
  };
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
  auto target_for = [&](const Source& src) {
    if (dest.is_folder) return child(dest.folder, src.entry.name);
    return child(dest.folder, pattern ? dos_apply_pattern(dest.name, src.entry.name) : dest.name);
  };
  unsigned copied = 0;
  // One target from its sources; false after a failure, which has been reported.
  auto copy_job = [&](const DosPath& target, const std::vector<Source>& from_sources) {
    std::vector<fs::path> from;
    for (const Source& src : from_sources) {
      if (named_many) write_line(dos_path_text(src.path));
      from.push_back(src.entry.host_path);
    }
    DosError failure = DosError::none;
    switch (copy_one(dest, target.components.back(), from, failure)) {
      case CopyStep::copied: ++copied; return true;
      case CopyStep::onto_itself: write_line(text::onto_itself); break;
      case CopyStep::failed: write_line(failure == DosError::path_not_found ? text::path_not_found : write_failure_text(failure)); break;
    }
    report_copied(copied);
    s.error_level = 1;
    return false;
  };
  if (joining || (!dest.is_folder && !pattern && at_least(2))) {
    // All sources into one target, the one list the command holds. The target may be among
    // the sources, in any place: the joined file is written to a new file first, so the
    // target's old bytes are still there to be read where it stands.
    std::vector<Source> from;
    each_source([&](const Source& src) {
      from.push_back(src);
      return true;
    });
    if (!copy_job(target_for(from.front()), from)) return;
  } else if (!each_source([&](const Source& src) { return copy_job(target_for(src), {src}); })) {
    return;
  }
  report_copied(copied);
  s.error_level = 0;
}

namespace {

// Whether `inner` lies in `outer` or below it (links followed).
bool inside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path i = fs::weakly_canonical(inner, ec), o = fs::weakly_canonical(outer, ec);
  auto oi = o.begin(), ii = i.begin();
  for (; oi != o.end(); ++oi, ++ii) {
    if (oi->empty()) continue;
    if (ii == i.end() || *oi != *ii) return false;
  }
  return true;
}

struct XcopyRun {
  Session& s;
  bool recursive;
  bool empty_folders;
  std::string pattern;
  unsigned copied = 0;
  int failed_level = 0;
  // The real folders (canonical host paths) walked so far: a link to one of them, such as a
  // link back to a folder above, is not followed again.
  std::unordered_set<std::string> folders_walked;
};

// A target folder of the walk: its DOS path and, once it is known to be there, its host path.
struct TargetFolder {
  DosPath path;
  TargetFolder* parent = nullptr;  // none for the top folder of the copy
  fs::path host;
  bool there = false;
};

// Makes the target folder, and the folders above it, when it is not there yet. The top one
// may need several folders; below it only the parent's entries are looked at.
bool make_target(TargetFolder& to) {
  if (to.there) return true;
  TargetFolder* parent = to.parent;
  if (!parent) {
    if (make_folders(to.path) != DosError::none) return false;
    const ResolvedPath at = dos_resolve(to.path);
    if (at.error != DosError::none) return false;
    to.host = at.host_path;
    return to.there = true;
  }
  if (!make_target(*parent)) return false;
  const std::string& name = to.path.components.back();
  if (const auto e = dos_find_entry(parent->host, name)) {
    if (!e->directory || !dos_entry_inside_drive(to.path.drive, *e)) return false;
    to.host = e->host_path;
    return to.there = true;
  }
  to.host = parent->host / name;
  std::error_code ec;
  if (!fs::create_directory(to.host, ec) || ec) return false;
  dos_note_written(to.host, true);
  return to.there = true;
}

// Where a copy into a target folder goes: the entry DOS sees under that name, when there is
// one (it may be the source itself, or a folder), or a new file.
struct TargetFile {
  fs::path host;
  std::optional<DosEntry> existing;
};
TargetFile target_file(const TargetFolder& to, const std::string& name) {
  if (auto e = dos_find_entry(to.host, name)) return {e->host_path, std::move(e)};
  return {to.host / name, std::nullopt};
}

// Copies the matching files of one folder, then (with /S) its folders below. `real_from` is
// the folder's canonical host path. Each level looks only at its own folder's entries, so a
// tree is copied in time linear in its size, however deep.
void xcopy_folder(XcopyRun& run, const DosPath& from, const fs::path& host_from, const fs::path& real_from,
                  TargetFolder& to) {
  const auto files = matching_files(from.drive, host_from, run.pattern);
  if (!files.empty() || run.empty_folders) {
    if (!make_target(to)) {
      write_line(text::cannot_make_directory);
      run.failed_level = 4;
      return;
    }
  }
  for (const DosEntry& f : files) {
    if (f.special) {  // a pipe or device is no file to copy; the others still are
      write_line(std::string(text::access_denied) + " - " + dos_path_text(child(from, f.name)));
      continue;
    }
    write_line(dos_path_text(child(from, f.name)));
    const TargetFile target = target_file(to, f.name);
    DosError failure = DosError::none;
    if (target.existing) {
      if (same_file(f.host_path, target.host)) {
        write_line(text::onto_itself);
        run.failed_level = 4;
        return;
      }
      if (target.existing->directory || !dos_entry_inside_drive(to.path.drive, *target.existing))
        failure = DosError::access_denied;
    }
    if (failure == DosError::none) failure = write_from(target.host, {f.host_path}, true);
    if (failure != DosError::none) {
      write_line(write_failure_text(failure));
      run.failed_level = 5;
      return;
    }
    ++run.copied;
  }
  if (!run.recursive) return;
  for (const DosEntry& sub : sub_folders(from.drive, host_from)) {
    std::error_code ec;
    const fs::path real = sub.link ? fs::canonical(sub.host_path, ec) : real_from / sub.host_path.filename();
    if (ec || !run.folders_walked.insert(real.string()).second) {
      // A link back up the tree would copy the tree into itself without end; a second way to
      // a folder copied already would only copy it again.
      const bool above = ec || real_from == real || inside(real_from, real);
      write_line(std::string(above ? text::cyclic_copy : text::folder_copied_already) + " - " +
                 dos_path_text(child(from, sub.name)));
      continue;
    }
    TargetFolder to_sub{child(to.path, sub.name), &to, {}, false};
    xcopy_folder(run, child(from, sub.name), sub.host_path, real, to_sub);
    if (run.failed_level) return;
  }
}


}  // namespace

void command_xcopy(Session& s, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return fail(s, text::parameter_count, 4);
  if (args.words.size() > 2) return fail(s, text::too_many_parameters, 4);
  const bool empty_folders = args.has("E");
  XcopyRun run{s, args.has("S") || empty_folders, empty_folders, {}, 0, 0, {}};

  const FileSet source = find_files(args.words[0]);
  if (source.error == DosError::invalid_drive || source.error == DosError::path_not_found)
    return fail(s, lookup_failure_text(source.error), 4);
  run.pattern = source.pattern;

  // The target: an existing folder, or one that is made; a single named file may go to a
  // file of another name.
  const std::string target_word = args.words.size() > 1 ? args.words[1] : std::string();
  Destination dest = copy_destination(target_word);
  if (dest.error == DosError::invalid_drive) return fail(s, text::invalid_drive, 4);
  if (dest.unusable_name) return fail(s, text::invalid_path, 4);  // nothing is read or written
  DosPath to_folder = dest.folder;
  std::optional<std::string> single_name;
  if (!dest.is_folder) {
    const ResolvedPath existing = dos_resolve(child(dest.folder, dest.name));
    const bool many = source.wildcard || run.recursive;
    if (!many && existing.error != DosError::none && !dos_has_wildcards(dest.name)) {
      single_name = dest.name;
    } else if (existing.error == DosError::none && !many) {
      single_name = dest.name;  // an existing file is replaced
    } else if (existing.error == DosError::none) {
      return fail(s, text::cannot_make_directory, 4);
    } else {
      to_folder = child(dest.folder, dest.name);
    }
  } else if (dest.error != DosError::none && !dest.folder.components.empty()) {
    dest.error = DosError::none;  // "NEW\" is made
  }
  if (dest.error != DosError::none && single_name) return fail(s, text::path_not_found, 4);

  if (run.recursive && inside(host_path_for(to_folder), source.host_folder)) return fail(s, text::cyclic_copy, 4);

  write_line(text::reading_sources);
  new_line();
  if (single_name) {
    for (const DosEntry& f : source.files) {
      write_line(dos_path_text(child(source.folder, f.name)));
      DosError failure = DosError::none;
      switch (copy_one(dest, *single_name, {f.host_path}, failure)) {
        case CopyStep::copied: ++run.copied; break;
        case CopyStep::onto_itself: write_line(text::onto_itself); run.failed_level = 4; break;
        case CopyStep::failed:
          write_line(failure == DosError::path_not_found ? text::path_not_found : write_failure_text(failure));
          run.failed_level = failure == DosError::path_not_found ? 4 : 5;
          break;
      }
    }
  } else {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(source.host_folder, ec);
    run.folders_walked.insert(real.string());
    TargetFolder top{to_folder, nullptr, {}, false};
    xcopy_folder(run, source.folder, source.host_folder, real, top);
  }
  if (run.copied == 0 && run.failed_level == 0) {
    write_line(std::string(text::file_not_found) + " - " + args.words[0]);
    report_copied(0);
    s.error_level = 1;
    return;
  }
  report_copied(run.copied);
  s.error_level = run.failed_level;
}

void command_del(Session&, std::string_view rest) {
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return say(text::parameter_missing);
  if (args.words.size() > 1) return say(text::too_many_parameters);
  const FileSet set = find_files(args.words[0]);
  if (set.error == DosError::invalid_drive || set.error == DosError::path_not_found)
    return say(lookup_failure_text(set.error));
  if (dos_fcb_form(set.pattern) == std::string(11, '?')) {
    write_line(text::delete_all);
    write(text::are_you_sure);
    const auto key = read_key();
    const char answer = key ? static_cast<char>(*key & 0xFF) : 'N';
    if (answer >= 0x20) write(std::string_view(&answer, 1));
    new_line();
    if (answer != 'J' && answer != 'j') {
          return;
    }
  }
  if (set.files.empty()) return say(text::file_not_found);
  for (const DosEntry& f : set.files) {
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
    if (*device == DeviceKind::con) write(console_text());
    return;
  }
  std::error_code ec;
  if (at.error != DosError::none || fs::is_directory(at.host_path, ec)) return say(text::file_not_found);
  const DosError shown = show_file(at.host_path);
  if (shown == DosError::read_fault) return say(text::read_fault);
  if (shown != DosError::none) return say(text::access_denied);
}

void command_dir(Session&, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  const Arguments args = split_arguments(rest);
  if (args.words.size() > 1) return say(text::too_many_parameters);
  std::string name = args.words.empty() ? std::string() : args.words[0];
  FileSet set;
  const ParsedPath parsed = dos_parse_path(name);
  if (parsed.error == DosError::invalid_drive) return say(text::invalid_drive);
  std::error_code ec;
  const ResolvedPath whole = parsed.error == DosError::none ? dos_resolve(parsed.path) : ResolvedPath{parsed.error, {}};
  DosPath folder = parsed.path;
  std::string pattern = "*.*";
  fs::path host_folder = whole.host_path;
  if (parsed.error != DosError::none) return say(text::file_not_found);
  if (whole.error != DosError::none || !fs::is_directory(whole.host_path, ec)) {
    pattern = folder.components.back();
    if (pattern.find('.') == std::string::npos) pattern += ".*";  // DIR NAME means NAME.*
    folder.components.pop_back();
    const ResolvedPath f = dos_resolve(folder);
    if (f.error != DosError::none) return say(text::path_not_found);
    host_folder = f.host_path;
  }
  new_line();
  write_line(std::string(text::volume_none) + static_cast<char>('A' + folder.drive) + std::string(text::volume_none_end));
  write_line(std::string(text::directory_of) + dos_path_text(folder));
  new_line();
  unsigned shown = 0;
  auto show = [&](std::string_view entry_name, bool directory, std::uintmax_t size, const fs::path& host) {
    // "." and ".." are names of their own, not a base and an extension.
    const std::size_t dot = entry_name.find_first_not_of('.') == std::string_view::npos ? std::string_view::npos
                                                                                        : entry_name.find('.');
    std::string base(entry_name.substr(0, dot)), ext(dot == std::string_view::npos ? "" : entry_name.substr(dot + 1));
    base.resize(8, ' ');
    ext.resize(3, ' ');
    if (host.empty()) {  // a link out of the drive: nothing of what it leads to is shown
      write_line(base + " " + ext + std::string(text::not_accessible));
      ++shown;
      return;
    }
    std::string line = base + " " + ext + (directory ? "     <DIR>   " : " " + right_aligned(size, 12) + " ");
    std::error_code tec;
    const auto when = fs::last_write_time(host, tec);
    if (!tec) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
      // This libc++ has no file_clock::to_sys; its file clock counts from the system clock's epoch.
      const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(when.time_since_epoch())));
#else
      const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
#endif
      if (const std::tm* tm = std::localtime(&t)) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d  %02d:%02d", tm->tm_mday, tm->tm_mon + 1, tm->tm_year % 100,
                      tm->tm_hour, tm->tm_min);
        line += stamp;
      }
    }
    write_line(line);
    ++shown;
  };
  if (!folder.components.empty() && dos_name_matches(pattern, ".")) {
    show(".", true, 0, host_folder);
    show("..", true, 0, host_folder.parent_path());
  }
  for (const DosEntry& e : dos_list_folder(host_folder))
    if (dos_name_matches(pattern, e.name)) {
      std::error_code sec;
      const std::uintmax_t size = e.directory || e.special ? 0 : fs::file_size(e.host_path, sec);
      if (dos_entry_inside_drive(folder.drive, e))
        show(e.name, e.directory, sec ? 0 : size, e.host_path);
      else
        show(e.name, false, 0, {});
    }
  if (shown == 0) return say(text::file_not_found);
  const fs::space_info space = fs::space(host_folder, ec);
  write_line(right_aligned(shown, 9) + std::string(text::files_count) + right_aligned(ec ? 0 : space.available, 15) +
             std::string(text::bytes_free));
}

}  // namespace vornake::pc::interpreter
