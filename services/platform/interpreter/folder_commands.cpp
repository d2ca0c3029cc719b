// SPDX-License-Identifier: GPL-2.0-or-later
// Drive changes, CD, MD and RD.
#include <system_error>

#include "services/platform/dos_paths.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

// CD, MD, RD and a drive change say what went wrong and leave the error level alone, as
// DOS's internal commands do.
void fail(Session&, std::string_view message) { write_line(message); }

}  // namespace

void change_drive(Session& s, int drive) {
  if (dos_set_current_drive(drive) != DosError::none) return fail(s, text::invalid_drive);
}

void command_cd(Session& s, std::string_view rest) {
  const Arguments args = split_arguments(rest);
  if (args.words.size() > 1) return fail(s, text::too_many_parameters);
  const std::string name = args.words.empty() ? "" : args.words[0];
  if (name.empty() || (name.size() == 2 && name[1] == ':')) {
    // Without a folder CD names the drive's current directory.
    const ParsedPath parsed = dos_parse_path(name);
    if (parsed.error != DosError::none) return fail(s, text::invalid_drive);
    write_line(dos_path_text(DosPath{parsed.path.drive, dos_drive_directory(parsed.path.drive)}));
    return;
  }
  const ParsedPath parsed = dos_parse_path(name);
  if (parsed.error == DosError::invalid_drive) return fail(s, text::invalid_drive);
  if (parsed.error != DosError::none || dos_change_directory(parsed.path) != DosError::none)
    return fail(s, text::invalid_directory);
}

void command_md(Session& s, std::string_view rest) {
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return fail(s, text::parameter_missing);
  if (args.words.size() > 1) return fail(s, text::too_many_parameters);
  const ParsedPath parsed = dos_parse_path(args.words[0]);
  if (parsed.error == DosError::invalid_drive) return fail(s, text::invalid_drive);
  if (parsed.error != DosError::none || parsed.path.components.empty() || !dos_folder_path_fits(parsed.path))
    return fail(s, text::cannot_make_directory);
  const ResolvedPath at = dos_resolve_for_create(parsed.path);
  std::error_code ec;
  if (at.error != DosError::none || fs::exists(fs::symlink_status(at.host_path, ec)) ||
      !fs::create_directory(at.host_path, ec) || ec)
    return fail(s, text::cannot_make_directory);
}

void command_rd(Session& s, std::string_view rest) {
  const Arguments args = split_arguments(rest);
  if (args.words.empty()) return fail(s, text::parameter_missing);
  if (args.words.size() > 1) return fail(s, text::too_many_parameters);
  const ParsedPath parsed = dos_parse_path(args.words[0]);
  if (parsed.error == DosError::invalid_drive) return fail(s, text::invalid_drive);
  if (parsed.error != DosError::none || parsed.path.components.empty()) return fail(s, text::cannot_remove_directory);
  const ResolvedPath at = dos_resolve(parsed.path);
  std::error_code ec;
  if (at.error != DosError::none || fs::is_symlink(at.host_path, ec) || !fs::is_directory(at.host_path, ec))
    return fail(s, text::cannot_remove_directory);
  // The current directory of a drive, or a folder above it, cannot go.
  const auto& current = dos_drive_directory(parsed.path.drive);
  const auto& gone = parsed.path.components;
  if (current.size() >= gone.size() && std::equal(gone.begin(), gone.end(), current.begin()))
    return fail(s, text::cannot_remove_directory);
  if (!fs::is_empty(at.host_path, ec) || ec || !fs::remove(at.host_path, ec) || ec)
    return fail(s, text::cannot_remove_directory);
}

}  // namespace vornake::pc::interpreter
