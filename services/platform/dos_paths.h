// SPDX-License-Identifier: GPL-2.0-or-later
// The model's file system: DOS names (drive letters, backslashes, 8.3 names in any case) to
// the host files they stand for. Names match without regard to case, as DOS does, on a host
// whose file system is case-sensitive.
//
// Drives. Every letter stands for a host folder. Unless --drive X:PATH names another folder,
//   A: and B: are the folder the program was started from (the DOS current directory:
//          --dos-dir, else the working directory), and
//   C:     is a folder of the user's: $XDG_DATA_HOME/vornake/C when XDG_DATA_HOME is an
//          absolute path, else $HOME/.local/share/vornake/C; it is made when first used.
// The current drive is the first one, from A: on, whose folder holds the DOS current directory
// (with the directory as the drive's current directory); when none does, the first letter
// without a folder gets it as its root.
//
// Names. A host entry is seen by DOS only when its name, upper-cased, is a valid 8.3 name; it
// is shown in upper case. Names given to DOS are upper-cased and cut to 8.3 as DOS cuts them;
// new files and folders get those upper-case names on the host. No path ever leaves its
// drive's folder: ".." at the root is refused, and so is a symbolic link that leads out.
#pragma once
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornake::pc {

// DOS error codes as function 59h reports them.
enum class DosError : int {
  none = 0,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  invalid_access = 12,
  invalid_drive = 15,
  current_directory = 16,  // the current directory of a drive cannot be removed
  no_more_files = 18,
  write_fault = 29,
  read_fault = 30,
  general_failure = 31,
  disk_full = 39,
  file_exists = 80,
};

inline constexpr int dos_drive_count = 26;

// A DOS path taken apart: the drive (0 = A:) and the folders and name below its root, with
// "." and ".." already applied. The last component may hold the wildcards "?" and "*".
struct DosPath {
  int drive = 0;
  std::vector<std::string> components;
};

struct ParsedPath {
  DosError error = DosError::none;
  DosPath path;
  bool trailing_backslash = false;  // the name ended in "\" (or was a bare "X:")
};

struct ResolvedPath {
  DosError error = DosError::none;
  std::filesystem::path host_path;  // valid when error is none
  // dos_resolve: the path names a regular file, not a link, as a folder listing taken by this
  // very call saw it (no listing kept from earlier in a command), so an open needs no status
  // call of its own to know that it is no pipe or device.
  bool listed_regular_file = false;
};

// One entry of a folder as DOS sees it.
struct DosEntry {
  std::string name;  // upper-case 8.3 name
  std::filesystem::path host_path;
  bool directory = false;
  // Neither a file nor a folder: a pipe, socket or device node. DOS has no such entries;
  // they are never opened (an open could wait for ever, a device never ends).
  bool special = false;
  bool link = false;  // a symbolic link on the host: it may lead out of the drive
};

// --- names ---
// The 8.3 form DOS makes of a name: upper-cased, the base cut to 8 and the extension to 3
// characters; nothing when a character is not allowed in a DOS name or the base is empty.
// "." and ".." are kept as they are. Wildcards are allowed when `wildcards` is set.
std::optional<std::string> dos_name_form(std::string_view name, bool wildcards = false);
// Whether a host file name is seen by DOS (it is a valid 8.3 name as it stands, in any case).
std::optional<std::string> dos_visible_name(std::string_view host_name);
// The eleven-character blank-padded form ("NAME    EXT"); "*" fills the rest of its part with "?".
std::string dos_fcb_form(std::string_view name);
// Whether a DOS name matches a pattern with "?" and "*", compared in the eleven-character form.
bool dos_name_matches(std::string_view pattern, std::string_view name);
bool dos_has_wildcards(std::string_view name);
// The name a wildcard pattern (REN, COPY *.BAK) makes of `name`: "?" and "*" take the
// characters of `name` at their place.
std::string dos_apply_pattern(std::string_view pattern, std::string_view name);

// --- drives and the current directory ---
// The host folder of a drive, or nothing when the letter stands for no folder (the default
// C: folder is made here when it does not exist yet).
std::optional<std::filesystem::path> dos_drive_folder(int drive);
int dos_current_drive();
DosError dos_set_current_drive(int drive);
// The current directory of a drive below its root.
const std::vector<std::string>& dos_drive_directory(int drive);
// The longest path below a drive's root, backslashes included, that DOS keeps for a folder
// ("C:\" and 63 characters): MD makes no folder and CD goes into none whose path is longer.
inline constexpr std::size_t dos_folder_path_limit = 63;
bool dos_folder_path_fits(const DosPath& path);
// Makes `path` (an existing folder whose path fits) its drive's current directory.
DosError dos_change_directory(const DosPath& path);
// "C:\VORNAKE" for a path, as DOS writes it.
std::string dos_path_text(const DosPath& path);
// The host folder of the DOS current directory.
std::filesystem::path dos_current_directory();

// --- resolving names ---
// Takes a DOS name apart against the current drive and the drive's current directory.
ParsedPath dos_parse_path(std::string_view dos_name);
// The existing host file or folder a DOS path stands for.
ResolvedPath dos_resolve(const DosPath& path);
// Finds the existing host file or folder a DOS name stands for, relative to the DOS current
// directory. A name that would leave its drive's folder is not found.
ResolvedPath dos_resolve_existing(std::string_view dos_name);
// Where a file or folder of this path is (or would be) on the host: the existing entry when
// there is one, else the existing parent folder with the path's upper-case last name.
ResolvedPath dos_resolve_for_create(const DosPath& path);
// Keeps the path's last name and the host folder it was looked for in as the machine's last
// missing file (a file an open did not find, a command the interpreter did not find).
void dos_note_missing(const DosPath& path);
// A folder's entries as DOS sees them, sorted by name, as they stood when the range was made:
// what the command writes afterwards does not show in it. Each DosEntry is made when the walk
// reaches it, so a folder of any size costs its listing (16 bytes a name) and never a DosEntry
// a file. The range can be narrowed to files or folders, to names matching a pattern and to
// entries that stay inside a drive.
class DosFolderEntries {
 public:
  enum class Kinds : std::uint8_t { all, files, folders };
  struct Snapshot;
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DosEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = DosEntry;
    iterator() = default;
    DosEntry operator*() const;
    iterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(const iterator& other) const { return listed_ == other.listed_ && written_ == other.written_; }
    bool operator!=(const iterator& other) const { return !(*this == other); }

   private:
    friend class DosFolderEntries;
    iterator(const Snapshot* s, std::size_t listed, std::size_t written);
    void settle();  // moves on to the first entry that is shown, from where it stands
    void step();    // moves on by one entry
    const Snapshot* snapshot_ = nullptr;
    std::size_t listed_ = 0, written_ = 0;
  };

  DosFolderEntries();
  // Only the entries of these kinds whose names match `pattern` ("" matches all); with a
  // drive (0 = A:), only those that stay inside it.
  DosFolderEntries narrowed(Kinds kinds, std::string_view pattern = {}, int inside_drive = -1) const;
  iterator begin() const;
  iterator end() const;
  bool empty() const { return begin() == end(); }

 private:
  friend DosFolderEntries dos_list_folder(const std::filesystem::path& host_folder);
  std::shared_ptr<const Snapshot> snapshot_;
};

// The entries of a host folder that DOS sees, sorted by name.
DosFolderEntries dos_list_folder(const std::filesystem::path& host_folder);
// The entry of that name in a host folder, as dos_list_folder would list it.
std::optional<DosEntry> dos_find_entry(const std::filesystem::path& host_folder, std::string_view name);
// Whether a host path lies inside a drive's folder (symbolic links followed).
bool dos_inside_drive(int drive, const std::filesystem::path& host_path);
// Whether an entry of a folder inside the drive stays inside it: only a link can lead out.
bool dos_entry_inside_drive(int drive, const DosEntry& entry);

// --- the listing cache ---
// While a DosListingScope lives, every host folder is listed at most once and its entries
// are kept: one command looks up many names in the same folders. The command's own writes
// go into the kept listings through dos_note_written; whatever else changes on the host
// shows at the next command, when the listings are taken again.
class DosListingScope {
 public:
  DosListingScope();
  ~DosListingScope();
  DosListingScope(const DosListingScope&) = delete;
  DosListingScope& operator=(const DosListingScope&) = delete;
};
// A file or a folder was made or replaced at this host path (not a link).
void dos_note_written(const std::filesystem::path& host_path, bool folder);
// The host folder a host path is in, as text, the same as path::parent_path() gives for the
// paths the model makes (separators at its end left off), without making a path of it.
std::string_view dos_host_folder_of(const std::string& host_path);
// The command is done with this folder: its kept listing is let go (a walk that holds it keeps
// it to its end), and a later look in the same command lists the folder again. A walk of a
// tree lets each folder go when it is done with it, so it keeps a few folders, not the tree.
void dos_forget_listing(const std::filesystem::path& host_folder);

}  // namespace vornake::pc
