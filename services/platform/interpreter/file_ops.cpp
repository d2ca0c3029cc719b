// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "services/platform/host_port.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/machine.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

constexpr char end_of_file = '\x1A';

DosError from_errno(int error, DosError otherwise) {
  const std::error_condition e = std::error_code(error, std::generic_category()).default_error_condition();
  if (e == std::errc::no_space_on_device || e == std::errc::file_too_large) return DosError::disk_full;
  if (e == std::errc::permission_denied || e == std::errc::read_only_file_system ||
      e == std::errc::operation_not_permitted)
    return DosError::access_denied;
  return otherwise;
}

// A copy is written to ".vornake-copy-<process>-<serial>" beside its target first: a name DOS
// never shows (it starts with a dot) that says which process is writing it.
constexpr std::string_view temporary_prefix = ".vornake-copy-";

unsigned long own_process() { return machine.host ? machine.host->process_number() : 0; }

std::optional<unsigned long> decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

// The process that wrote a temporary copy file of this name, or nothing when the name is not
// one of ours.
std::optional<unsigned long> temporary_owner(std::string_view name) {
  if (name.substr(0, temporary_prefix.size()) != temporary_prefix) return std::nullopt;
  name.remove_prefix(temporary_prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !decimal(name.substr(dash + 1))) return std::nullopt;
  return decimal(name.substr(0, dash));
}

// A run that was killed (SIGKILL, a power cut) leaves its temporary copy behind. Before the
// first copy into a folder (the target's), such files are removed from it: plain files with
// our name whose process is gone. Nothing else is touched, and each folder is looked at once
// in a run.
void remove_left_temporaries(const fs::path& target) {
  if (!machine.host) return;
  const std::string_view named = dos_host_folder_of(target.native());
  auto& swept = machine.dos.swept_folders;
  if (swept.find(named) != swept.end()) return;
  swept.emplace(named);
  const fs::path folder(named);
  const unsigned long own = own_process();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto owner = temporary_owner(it->path().filename().string());
    if (!owner || *owner == own || machine.host->process_running(*owner)) continue;
    std::error_code kind;
    if (it->symlink_status(kind).type() == fs::file_type::regular) fs::remove(it->path(), kind);
  }
}

// Opens the new file beside the target under the first free name: the exclusive open fails
// on a name that is taken (even by a dangling link), so a copy needs no look-up before it.
std::FILE* open_temporary_beside(const fs::path& target, fs::path& temporary) {
  static unsigned serial = 0;
  const std::string prefix = std::string(temporary_prefix) + std::to_string(own_process()) + "-";
  for (;;) {
    temporary = target.parent_path() / (prefix + std::to_string(++serial));
    errno = 0;
    if (std::FILE* made = std::fopen(temporary.c_str(), "wbx")) return made;
    if (errno != EEXIST) return nullptr;
  }
}

// The temporary file goes again unless the copy got to its end: after a failure, and when a
// stop from outside unwinds it between blocks. Its name is this process's own, so the clean-up
// can never take away a file another run has put under the target's name meanwhile.
struct TemporaryFile {
  fs::path path;
  bool placed = false;
  ~TemporaryFile() {
    std::error_code ec;
    if (!placed) fs::remove(path, ec);
  }
};

// A file made under the target's own name, which was free. Until it is complete it goes again
// after a failure or a stop from outside, but only while the name still holds this very file:
// another run may have put its own finished copy there meanwhile. The file stays open while
// that is checked, so its number cannot have gone to another file yet.
struct FileInPlace {
  const fs::path& path;
  std::FILE* f;
  FileIdentity made;
  bool complete = false;
  ~FileInPlace() {
    if (!complete) {
      std::error_code ec;
      if (machine.host->file_identity(path.string()) == made) fs::remove(path, ec);
    }
    if (f) std::fclose(f);
  }
};

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

DosPath child(const DosPath& folder, const std::string& name) {
  DosPath p = folder;
  p.components.push_back(name);
  return p;
}

DosFolderEntries matching_files(int drive, const fs::path& host_folder, std::string_view pattern) {
  return dos_list_folder(host_folder).narrowed(DosFolderEntries::Kinds::files, pattern, drive);
}

DosFolderEntries sub_folders(int drive, const fs::path& host_folder) {
  return dos_list_folder(host_folder).narrowed(DosFolderEntries::Kinds::folders, {}, drive);
}

FileSet find_files(std::string_view name) {
  FileSet set;
  const ParsedPath parsed = dos_parse_path(name);
  if (parsed.error != DosError::none) {
    set.error = parsed.error;
    return set;
  }
  const ResolvedPath whole = dos_resolve(parsed.path);
  std::error_code ec;
  if (whole.error == DosError::none && fs::is_directory(whole.host_path, ec)) {
    set.folder = parsed.path;
    set.host_folder = whole.host_path;
    set.pattern = "*.*";
    set.named_folder = set.wildcard = true;
  } else {
    if (parsed.path.components.empty()) {
      set.error = DosError::path_not_found;
      return set;
    }
    set.folder = parsed.path;
    set.pattern = set.folder.components.back();
    set.folder.components.pop_back();
    set.wildcard = dos_has_wildcards(set.pattern);
    const ResolvedPath folder = dos_resolve(set.folder);
    if (folder.error != DosError::none || !fs::is_directory(folder.host_path, ec)) {
      set.error = DosError::path_not_found;
      return set;
    }
    set.host_folder = folder.host_path;
  }
  set.files = matching_files(set.folder.drive, set.host_folder, set.pattern);
  if (set.files.empty()) set.error = DosError::file_not_found;
  return set;
}

namespace {

// Ends the writing of a file: what failed, if anything, while the last bytes went out. The
// kept time goes onto the open file where the host can set it so (no second look-up of the
// name), else onto the name once it is closed.
DosError finish_written(std::FILE*& f, const fs::path& written, const fs::file_time_type* time) {
  errno = 0;
  DosError failure = std::fflush(f) == 0 ? DosError::none : from_errno(errno, DosError::write_fault);
  const bool timed = failure == DosError::none && time && machine.host &&
                     machine.host->set_file_time(f, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        time->time_since_epoch()));
  errno = 0;
  const int closed = std::fclose(f);
  f = nullptr;
  if (failure == DosError::none && closed != 0) failure = from_errno(errno, DosError::write_fault);
  if (failure == DosError::none && time && !timed) {
    std::error_code ec;
    fs::last_write_time(written, *time, ec);
  }
  return failure;
}

// Writes `target`: `fill` writes the bytes and returns what failed; `time`, when given, is
// the written file's modification time. Everything goes to a new file of this process's own
// in the target's folder, which takes the target's place only when all was written and
// closed. A failure, or a stop from outside that unwinds the copy, removes that file alone:
// whatever is under the target's name (the old file, or one another run finished meanwhile)
// is left as it is, and a killed run leaves no short file under the name.
template <class Fill>
DosError write_through_temporary(const fs::path& target, const Fill& fill, const fs::file_time_type* time) {
  fs::path temporary;
  std::FILE* made = open_temporary_beside(target, temporary);
  if (!made) return from_errno(errno, DosError::write_fault);
  TemporaryFile written{temporary};
  {
    FileCloser out{made};
    // The copy has its own 64 KB buffer: the streams need none of their own.
    std::setvbuf(out.f, nullptr, _IONBF, 0);
    if (const DosError failure = fill(out.f); failure != DosError::none) return failure;
    if (const DosError failure = finish_written(out.f, temporary, time); failure != DosError::none) return failure;
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) return from_errno(ec.value(), DosError::write_fault);
  written.placed = true;
  dos_note_written(target, false);
  return DosError::none;
}

// Writes `target` as write_through_temporary does. A name that is free (the exclusive open
// finds it so) is written in place when the host can tell files apart: there is nothing to
// keep, and a failure or a stop takes away only the file this run made. Only a run killed
// outright can leave a short file under the new name, as DOS leaves one after a reset.
template <class Fill>
DosError write_target(const fs::path& target, const Fill& fill, const fs::file_time_type* time = nullptr) {
  remove_left_temporaries(target);
  if (!machine.host || !machine.host->tells_file_identities()) return write_through_temporary(target, fill, time);
  errno = 0;
  std::FILE* made = std::fopen(target.c_str(), "wbx");
  // A name that is taken (the old target, or a file another run has just made) is replaced.
  if (!made) return errno == EEXIST ? write_through_temporary(target, fill, time) : from_errno(errno, DosError::write_fault);
  const std::optional<FileIdentity> identity = machine.host->file_identity(made);
  if (!identity) {
    // Nothing could tell this file from another one later: the copy takes its place whole.
    std::fclose(made);
    return write_through_temporary(target, fill, time);
  }
  FileInPlace written{target, made, *identity};
  std::setvbuf(made, nullptr, _IONBF, 0);
  // A failure leaves the file open for the clean-up's check.
  if (const DosError failure = fill(made); failure != DosError::none) return failure;
  if (const DosError failure = finish_written(written.f, target, time); failure != DosError::none) return failure;
  written.complete = true;
  dos_note_written(target, false);
  return DosError::none;
}

// What a copy needs to know of a source before it reads it.
struct SourceLook {
  bool regular = false;  // a plain file: anything else is never opened
  std::uintmax_t size = 0;
  std::optional<fs::file_time_type> time;  // when asked for and known
};

SourceLook look_at(const fs::path& source, bool want_time) {
  if (machine.host)
    if (const auto status = machine.host->file_status(source.native()))
      return {status->regular, status->size,
              want_time ? std::optional(fs::file_time_type(
                              std::chrono::duration_cast<fs::file_time_type::duration>(status->modified)))
                        : std::nullopt};
  SourceLook look;
  std::error_code ec;
  look.size = fs::file_size(source, ec);  // an error for any kind but a plain file
  look.regular = !ec;
  if (look.regular && want_time)
    if (const auto when = fs::last_write_time(source, ec); !ec) look.time = when;
  return look;
}

}  // namespace

DosError write_from(const fs::path& target, const SourceWalk& sources, bool keep_time, bool end_with_eof) {
  // Only regular files are opened: a pipe would wait for a writer, a device never ends. The
  // size of the one source is the length of its copy (as DOS takes it from the directory):
  // a read asks for just the bytes left, with no further read to find the end.
  bool all_regular = true, first = true;
  std::uintmax_t single_size = 0;
  std::optional<fs::file_time_type> first_time;
  sources.walk([&](const fs::path& source, bool) {
    const SourceLook look = look_at(source, keep_time && first);
    all_regular = look.regular;
    if (all_regular && first) {
      single_size = look.size;
      first_time = look.time;
    }
    first = false;
    return all_regular;
  });
  if (!all_regular) return DosError::access_denied;
  // A file that says it is empty may still give bytes (a host's generated files): it is read
  // to its end.
  const bool sized = sources.single && single_size > 0;
  return write_target(
      target,
      [&](std::FILE* out) {
        // One block buffer for every copy: a run copies thousands of small files.
        static std::vector<char> buffer(1 << 16);
        DosError result = DosError::none;
        sources.walk([&](const fs::path& source, bool text) {
          FileCloser in{std::fopen(source.c_str(), "rb")};
          if (!in.f) {
            result = DosError::read_fault;
            return false;
          }
          std::setvbuf(in.f, nullptr, _IONBF, 0);
          std::uintmax_t left = sized ? single_size : UINTMAX_MAX;
          for (;;) {
            const auto want = static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), left));
            if (want == 0) break;
            const std::size_t got = std::fread(buffer.data(), 1, want, in.f);
            if (got == 0) break;
            left -= got;
            std::size_t keep = got;
            if (text)  // a text source ends at its first end-of-file byte
              if (const void* eof = std::memchr(buffer.data(), end_of_file, got))
                keep = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer.data());
            errno = 0;
            if (std::fwrite(buffer.data(), 1, keep, out) != keep) {
              result = from_errno(errno, DosError::write_fault);
              return false;
            }
            if (keep < got) break;
            // A host turn per block: a long copy notices a stop from outside.
            host_pace(PacePoint::file_block);
            // A short block is the last one (or a read error).
            if (got < want) break;
          }
          if (std::ferror(in.f)) result = DosError::read_fault;
          return result == DosError::none;
        });
        if (result != DosError::none) return result;
        errno = 0;
        if (end_with_eof && std::fputc(end_of_file, out) == EOF) return from_errno(errno, DosError::write_fault);
        return DosError::none;
      },
      first_time ? &*first_time : nullptr);
}

namespace {

SourceWalk walk_of(const std::vector<fs::path>& sources, const TextMode& mode) {
  return {[&sources, &mode](const SourceVisit& visit) {
            for (std::size_t at = 0; at < sources.size(); ++at)
              if (!visit(sources[at], at < mode.text_sources.size() && mode.text_sources[at])) return;
          },
          sources.size() == 1 ? &sources.front() : nullptr};
}

}  // namespace

DosError write_from(const fs::path& target, const std::vector<fs::path>& sources, bool keep_time,
                    const TextMode& mode) {
  return write_from(target, walk_of(sources, mode), keep_time, mode.end_with_eof);
}

DosError write_from(const fs::path& target, const fs::path& source, bool keep_time) {
  const SourceWalk walk{[&source](const SourceVisit& visit) { visit(source, false); }, &source};
  return write_from(target, walk, keep_time, false);
}

DosError write_pieces(const fs::path& target, const Pieces& pieces) {
  return write_target(target, [&](std::FILE* out) {
    // The pieces are lines: they go out 64 KB at a time (the file itself is unbuffered).
    std::string block;
    const auto write_block = [&] {
      errno = 0;
      const bool written = block.empty() || std::fwrite(block.data(), 1, block.size(), out) == block.size();
      block.clear();
      return written;
    };
    while (const std::optional<std::string> piece = pieces()) {
      block += *piece;
      if (block.size() >= (1u << 16) && !write_block()) return from_errno(errno, DosError::write_fault);
    }
    if (!write_block()) return from_errno(errno, DosError::write_fault);
    return DosError::none;
  });
}

DosError make_folders(const DosPath& folder) {
  DosPath at{folder.drive, {}};
  for (const std::string& name : folder.components) {
    at.components.push_back(name);
    const ResolvedPath where = dos_resolve_for_create(at);
    if (where.error != DosError::none) return where.error;
    std::error_code ec;
    if (fs::is_directory(where.host_path, ec)) continue;
    if (fs::exists(fs::symlink_status(where.host_path, ec)) || !make_folder(where.host_path))
      return DosError::access_denied;
  }
  return DosError::none;
}

bool make_folder(const fs::path& host) {
  std::error_code ec;
  fs::create_directory(host, ec);
  // Another run (a second install onto the same drive) may have made it a moment ago: a real
  // folder under the name is all that is asked for.
  if (ec || fs::symlink_status(host, ec).type() != fs::file_type::directory) return false;
  dos_note_written(host, true);
  return true;
}

fs::path host_path_for(const DosPath& path) {
  DosPath known = path;
  std::vector<std::string> missing;
  while (!known.components.empty() && dos_resolve(known).error != DosError::none) {
    missing.insert(missing.begin(), known.components.back());
    known.components.pop_back();
  }
  const ResolvedPath at = dos_resolve(known);
  fs::path out = at.error == DosError::none ? at.host_path : fs::path();
  for (const std::string& name : missing) out /= name;
  return out;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

std::string right_aligned(std::uintmax_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

void report_copied(unsigned count) { write_line(right_aligned(count, 9) + std::string(text::files_copied)); }

std::string_view lookup_failure_text(DosError e) {
  switch (e) {
    case DosError::invalid_drive: return text::invalid_drive;
    case DosError::path_not_found: return text::path_not_found;
    default: return text::file_not_found;
  }
}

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

namespace {

// Where one write goes and whether it may: `sources` is nothing for bytes from a device.
CopyStep copy_step(const Destination& dest, const std::string& name, const SourceWalk* sources, DosError& failure,
                   const Pieces* pieces, bool end_with_eof) {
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
    if (sources && sources->single && same_file(*sources->single, host)) return CopyStep::onto_itself;
    if (existing->directory) {
      failure = DosError::access_denied;
      return CopyStep::failed;
    }
  }
  failure = pieces ? write_pieces(host, *pieces) : write_from(host, *sources, sources->single != nullptr, end_with_eof);
  return failure == DosError::none ? CopyStep::copied : CopyStep::failed;
}

}  // namespace

CopyStep copy_one(const Destination& dest, const std::string& name, const std::vector<fs::path>& sources,
                  DosError& failure, const Pieces* pieces, const TextMode& mode) {
  const SourceWalk walk = walk_of(sources, mode);
  return copy_step(dest, name, pieces ? nullptr : &walk, failure, pieces, mode.end_with_eof);
}

CopyStep copy_one(const Destination& dest, const std::string& name, const SourceWalk& sources, DosError& failure,
                  bool end_with_eof) {
  return copy_step(dest, name, &sources, failure, nullptr, end_with_eof);
}

std::string_view write_failure_text(DosError error) {
  switch (error) {
    case DosError::disk_full: return text::disk_full;
    case DosError::access_denied: return text::access_denied;
    case DosError::read_fault: return text::read_fault;
    default: return text::write_fault;
  }
}

}  // namespace vornake::pc::interpreter
