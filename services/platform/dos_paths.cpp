// First form: one folder, the DOS current directory; names of one component, any case.
#include "services/platform/dos_paths.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "services/platform/machine.h"

namespace vornake::pc {
namespace {
std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}
}  // namespace

std::filesystem::path dos_current_directory() {
  if (!machine.config.current_directory.empty()) return machine.config.current_directory;
  std::error_code ec;
  return std::filesystem::current_path(ec);
}

ResolvedPath dos_resolve_existing(std::string_view dos_name) {
  if (dos_name.find_first_of("\\/:") != std::string_view::npos) return {DosError::path_not_found, {}};
  const std::string wanted = upper(dos_name);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dos_current_directory(), ec)) {
    if (upper(entry.path().filename().string()) == wanted) return {DosError::none, entry.path()};
  }
  return {DosError::file_not_found, {}};
}

}  // namespace vornake::pc
