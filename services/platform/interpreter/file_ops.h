// SPDX-License-Identifier: GPL-2.0-or-later
// File work shared by the file commands: which files a name stands for, and copying that
// never loses data.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/platform/dos_paths.h"

namespace vornake::pc::interpreter {

// The files a source name stands for: the files of a folder, or those of the name's folder
// that match its last part (wildcards allowed).
struct FileSet {
  DosError error = DosError::none;
  DosPath folder;
  std::filesystem::path host_folder;
  std::string pattern;        // "*.*" when the name was a folder
  bool named_folder = false;  // the name was a folder
  bool wildcard = false;      // the name was a folder or had wildcards
  DosFolderEntries files;     // walked one entry at a time
};
FileSet find_files(std::string_view name);
// The files (not folders) of a host folder that match a pattern and stay inside the drive.
DosFolderEntries matching_files(int drive, const std::filesystem::path& host_folder, std::string_view pattern);
// The folders of a host folder that stay inside the drive.
DosFolderEntries sub_folders(int drive, const std::filesystem::path& host_folder);

DosPath child(const DosPath& folder, const std::string& name);

// Writes `target` with the bytes of `sources` one after another. A target that is there is
// replaced only when all was written and closed (through a new file beside it); a new name
// is written in place where the host can tell files apart. A failure, or a stop from outside,
// leaves the target as it was and no half-written file of this run behind.
// `keep_time` gives the target the first source's modification time.
// How COPY treats the bytes: a text source (/A) is read up to its first end-of-file byte 1Ah,
// and a text target (/A) gets one 1Ah after its last byte. No mode: every byte as it is.
struct TextMode {
  std::vector<bool> text_sources;  // by source; a source past the end is binary
  bool end_with_eof = false;
};
DosError write_from(const std::filesystem::path& target, const std::vector<std::filesystem::path>& sources,
                    bool keep_time, const TextMode& mode = {});
// The sources of one write, walked each time the write needs them (to check them, then to read
// them): `visit` is called with each source and whether it is read as text, until it returns
// false. A copy of many files into one target holds none of them.
using SourceVisit = std::function<bool(const std::filesystem::path& source, bool text)>;
struct SourceWalk {
  std::function<void(const SourceVisit&)> walk;
  const std::filesystem::path* single = nullptr;  // the source, when there is exactly one
};
DosError write_from(const std::filesystem::path& target, const SourceWalk& sources, bool keep_time, bool end_with_eof);
// One file's bytes as they are into `target`, the file itself not copied into a list first.
DosError write_from(const std::filesystem::path& target, const std::filesystem::path& source, bool keep_time);
// The bytes to write, a piece at a time until nothing comes (COPY from the keyboard, a line at
// a time, or from NUL).
using Pieces = std::function<std::optional<std::string>()>;
// Writes `target` with the pieces, the same way.
DosError write_pieces(const std::filesystem::path& target, const Pieces& pieces);
// Makes every missing folder of `folder` on its drive.
DosError make_folders(const DosPath& folder);
// Makes a folder at a host path whose parent is there; true when a folder (no link) is there
// afterwards, made by this call or by another process just before it.
bool make_folder(const std::filesystem::path& host);
// The host path a DOS path stands for, whether or not its last parts exist yet.
std::filesystem::path host_path_for(const DosPath& path);
// Whether two host paths are one file.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// The message of a failed write.
std::string_view write_failure_text(DosError error);
// The message of a name that leads nowhere: a bad drive, a missing folder or file.
std::string_view lookup_failure_text(DosError e);

// COPY's and XCOPY's /Y and /-Y came with DOS 6.
inline constexpr int first_dos_with_overwrite_switch = 6;

// A number right-aligned in `width` columns.
std::string right_aligned(std::uintmax_t n, std::size_t width);
// "        3 Datei(en) kopiert".
void report_copied(unsigned count);

// Where copies go: a folder (each file under its own name), a wildcard pattern in a folder,
// or one file.
struct Destination {
  DosError error = DosError::none;
  DosPath folder;
  std::filesystem::path host_folder;
  bool is_folder = false;
  bool unusable_name = false;  // the name itself is wrong: ".." above the root, a bad character
  std::string name;  // the file name or the pattern when not a folder
};
Destination copy_destination(const std::string& word);

// One COPY or XCOPY write: refuses a file onto itself; the caller reports the failure.
enum class CopyStep { copied, onto_itself, failed };
// `name` in the destination's folder, which copy_destination found to be a folder.
// `pieces`, when given, are written instead of the sources (COPY from a device).
CopyStep copy_one(const Destination& dest, const std::string& name, const std::vector<std::filesystem::path>& sources,
                  DosError& failure, const Pieces* pieces = nullptr, const TextMode& mode = {});
// The same with sources that are walked (never `pieces`).
CopyStep copy_one(const Destination& dest, const std::string& name, const SourceWalk& sources, DosError& failure,
                  bool end_with_eof);

}  // namespace vornake::pc::interpreter
