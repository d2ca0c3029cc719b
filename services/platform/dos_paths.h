// The model's file system: DOS names (drive letters, backslashes, 8.3 names in any case) to
// the host files they stand for. Names match without regard to case, as DOS does, on a host
// whose file system is case-sensitive.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vornake::pc {

// DOS error codes as function 59h reports them.
enum class DosError : int {
  none = 0,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_drive = 15,
};

struct ResolvedPath {
  DosError error = DosError::none;
  std::filesystem::path host_path;  // valid when error is none
};

// Finds the existing host file or folder a DOS name stands for, relative to the DOS current
// directory. A name that would leave its drive's folder is not found.
ResolvedPath dos_resolve_existing(std::string_view dos_name);
// The host folder of the DOS current directory.
std::filesystem::path dos_current_directory();

}  // namespace vornake::pc
