// DIR: a folder's entries in DOS 5's layout.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

// DIR says what went wrong and leaves the error level alone.
void say(std::string_view message) { write_line(message); }

}  // namespace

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
