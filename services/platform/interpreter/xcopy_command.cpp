// XCOPY: a program of its own in DOS, with its own error levels (0 to 5).
#include <system_error>
#include <unordered_set>

#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

void fail(Session& s, std::string_view message, int level) {
  write_line(message);
  s.error_level = level;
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

}  // namespace vornake::pc::interpreter
