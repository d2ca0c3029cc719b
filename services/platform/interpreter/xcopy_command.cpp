// SPDX-License-Identifier: GPL-2.0-or-later
// XCOPY: a program of its own in DOS, with its own error levels: 0 copied, 1 no file found,
// 2 ended with Ctrl-C, 4 a bad call, source or target (nothing read or written), 5 a write
// that failed.
#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "services/platform/dos.h"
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

void fail(Session& s, std::string_view message, int level) {
  write_line(message);
  s.error_level = level;
}

constexpr int level_stopped = 2;  // Ctrl-C
constexpr int level_bad_call = 4;
constexpr int level_write_failed = 5;

// A day as a number that grows with the date (year, month, day).
using Day = long;
Day day_of(int year, int month, int day) { return (static_cast<Day>(year) * 13 + month) * 32 + day; }

// The date of /D:date, written as the German country settings write it: 6.4.92, 06.04.1992
// ("-" and "/" also separate).
std::optional<Day> parse_date(std::string_view text) {
  int parts[3] = {0, 0, 0};
  std::size_t part = 0, digits = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > 4) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - '0');
    } else if ((c == '.' || c == '-' || c == '/') && digits && part < 2) {
      ++part;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || !digits) return std::nullopt;
  int year = parts[2];
  if (year < 100) year += year < 80 ? 2000 : 1900;
  if (parts[0] < 1 || parts[0] > 31 || parts[1] < 1 || parts[1] > 12) return std::nullopt;
  return day_of(year, parts[1], parts[0]);
}

// The local date a file was last written.
std::optional<Day> file_day(const fs::path& host) {
  std::error_code ec;
  const auto when = fs::last_write_time(host, ec);
  if (ec) return std::nullopt;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
  // This libc++ has no file_clock::to_sys; its file clock counts from the system clock's epoch.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(when.time_since_epoch())));
#else
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
#endif
  const std::tm* tm = std::localtime(&t);
  if (!tm) return std::nullopt;
  return day_of(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
}

}  // namespace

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
  explicit XcopyRun(Session& session) : s(session) {}
  Session& s;
  bool recursive = false;
  bool empty_folders = false;
  std::string pattern;
  bool ask_each = false;      // /P: a question before each file
  std::optional<Day> since;   // /D:date: only files written on that day or later
  std::string rename;         // a target pattern ("*.BAK") the copies' names follow
  unsigned found = 0;         // files that matched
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
  if (!make_folder(to.host)) return false;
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

// Whether a matching file is one to copy (/D:date); counts it as found.
bool wanted(XcopyRun& run, const DosEntry& f) {
  if (run.since) {
    const auto day = file_day(f.host_path);
    if (!day || *day < *run.since) return false;
  }
  ++run.found;
  return true;
}

// Shows the file about to be copied, or with /P asks whether to copy it: false when it is not
// to be copied (and, after Ctrl-C or when no answer can come, the walk ends).
bool announce(XcopyRun& run, const DosPath& file) {
  if (!run.ask_each) {
    write_line(dos_path_text(file));
    return true;
  }
  const char answer = ask(dos_path_text(file) + std::string(text::copy_this), "JN");
  if (answer == 'J') return true;
  if (answer == ctrl_c) run.failed_level = level_stopped;
  if (answer == 0) run.failed_level = -1;  // no answer: stop without a failure
  return false;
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
      run.failed_level = level_bad_call;
      return;
    }
  }
  for (const DosEntry& f : files) {
    if (f.special) {  // a pipe or device is no file to copy; the others still are
      write_line(std::string(text::access_denied) + " - " + dos_path_text(child(from, f.name)));
      continue;
    }
    if (!wanted(run, f)) continue;
    if (!announce(run, child(from, f.name))) {
      if (run.failed_level) return;
      continue;
    }
    const TargetFile target = target_file(to, run.rename.empty() ? f.name : dos_apply_pattern(run.rename, f.name));
    DosError failure = DosError::none;
    if (target.existing) {
      if (same_file(f.host_path, target.host)) {
        write_line(text::onto_itself);
        run.failed_level = level_bad_call;
        return;
      }
      if (target.existing->directory || !dos_entry_inside_drive(to.path.drive, *target.existing))
        failure = DosError::access_denied;
    }
    if (failure == DosError::none) failure = write_from(target.host, f.host_path, true);
    if (failure != DosError::none) {
      write_line(write_failure_text(failure));
      run.failed_level = level_write_failed;
      return;
    }
    ++run.copied;
  }
  if (!run.recursive) return;
  // The walk is done with this folder's own entries: its listing goes (the walk of the folders
  // below holds what it needs), and the target's goes once the folders below are copied.
  const DosFolderEntries subs = sub_folders(from.drive, host_from);
  dos_forget_listing(host_from);
  for (const DosEntry& sub : subs) {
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
  if (to.there) dos_forget_listing(to.host);
}


}  // namespace

void command_xcopy(Session& s, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return fail(s, text::parameter_count, level_bad_call);
  if (args.words.size() > 2) return fail(s, text::too_many_parameters, level_bad_call);
  XcopyRun run(s);
  bool wait_first = false;
  for (const std::string& sw : args.switches) {
    if (sw == "S") {
      run.recursive = true;
    } else if (sw == "E") {
      run.recursive = run.empty_folders = true;
    } else if (sw == "P") {
      run.ask_each = true;
    } else if (sw == "W") {
      wait_first = true;
    } else if (sw.size() > 2 && sw[0] == 'D' && sw[1] == ':' && parse_date(std::string_view(sw).substr(2))) {
      run.since = parse_date(std::string_view(sw).substr(2));
    } else if ((sw == "Y" || sw == "-Y") && dos_major_version() >= first_dos_with_overwrite_switch) {
      // From DOS 6 on: XCOPY in a batch file replaces without asking, as DOS 5's always does.
    } else if (sw != "A" && sw != "M" && sw != "V") {
      // /A and /M copy files whose archive bit is set: a host file has none to clear, so every
      // file counts as one written since the last backup. /V: every write is checked anyway.
      return fail(s, std::string(text::invalid_switch) + sw, level_bad_call);
    }
  }

  // XCOPY copies files only: a device is neither a source nor a target.
  if (device_at(args.words[0])) return fail(s, text::xcopy_from_device, level_bad_call);
  if (args.words.size() > 1 && device_at(args.words[1])) return fail(s, text::xcopy_to_device, level_bad_call);
  const FileSet source = find_files(args.words[0]);
  if (source.error == DosError::invalid_drive || source.error == DosError::path_not_found)
    return fail(s, lookup_failure_text(source.error), level_bad_call);
  run.pattern = source.pattern;

  // The target: an existing folder, a folder with a pattern the names follow ("C:\DIR\*.*",
  // made when missing), a folder to make ("NEW\"), or an existing file. A name that is
  // neither there nor ends in "\" is asked about: a file (D) or a folder (V)?
  const std::string target_word = args.words.size() > 1 ? args.words[1] : std::string();
  Destination dest = copy_destination(target_word);
  if (dest.error == DosError::invalid_drive) return fail(s, text::invalid_drive, level_bad_call);
  if (dest.unusable_name) return fail(s, text::invalid_path, level_bad_call);  // nothing is read or written
  DosPath to_folder = dest.folder;
  std::optional<std::string> single_name;
  if (!dest.is_folder && dos_has_wildcards(dest.name)) {
    if (dest.name != "*.*") run.rename = dest.name;
  } else if (!dest.is_folder) {
    const ResolvedPath existing = dos_resolve(child(dest.folder, dest.name));
    const bool many = source.wildcard || run.recursive;
    if (existing.error == DosError::none) {
      if (many) return fail(s, text::cannot_make_directory, level_bad_call);
      single_name = dest.name;  // an existing file is replaced
    } else {
      const char answer =
          ask(std::string(text::file_or_folder_start) + target_word + std::string(text::file_or_folder_end), "DV");
      if (answer == ctrl_c) return void(s.error_level = level_stopped);
      if (answer == 0) return void(s.error_level = level_bad_call);  // no answer can come
      if (answer == 'D')
        single_name = dest.name;
      else
        to_folder = child(dest.folder, dest.name);
    }
  } else if (dest.error != DosError::none && !dest.folder.components.empty()) {
    dest.error = DosError::none;  // "NEW\" is made
  }
  if (dest.error != DosError::none && single_name) return fail(s, text::path_not_found, level_bad_call);

  if (run.recursive && inside(host_path_for(to_folder), source.host_folder))
    return fail(s, text::cyclic_copy, level_bad_call);

  if (wait_first) {
    write(text::press_to_copy);
    const auto key = read_key();
    new_line();
    if (key && (*key & 0xFF) == ctrl_c) return void(s.error_level = level_stopped);
  }
  write_line(text::reading_sources);
  new_line();
  if (single_name) {
    for (const DosEntry& f : source.files) {
      if (!wanted(run, f)) continue;
      if (!announce(run, child(source.folder, f.name))) {
        if (run.failed_level) break;
        continue;
      }
      DosError failure = DosError::none;
      switch (copy_one(dest, *single_name, {f.host_path}, failure)) {
        case CopyStep::copied: ++run.copied; break;
        case CopyStep::onto_itself: write_line(text::onto_itself); run.failed_level = level_bad_call; break;
        case CopyStep::failed:
          write_line(failure == DosError::path_not_found ? text::path_not_found : write_failure_text(failure));
          run.failed_level = failure == DosError::path_not_found ? level_bad_call : level_write_failed;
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
  if (run.failed_level == level_stopped) return void(s.error_level = level_stopped);
  if (run.failed_level < 0) run.failed_level = 0;
  if (run.found == 0 && run.failed_level == 0) {
    write_line(std::string(text::file_not_found) + " - " + args.words[0]);
    report_copied(0);
    s.error_level = 1;
    return;
  }
  report_copied(run.copied);
  s.error_level = run.failed_level;
}

}  // namespace vornake::pc::interpreter
