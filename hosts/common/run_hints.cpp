// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/run_hints.h"

#include <filesystem>
#include <system_error>

#include "hosts/common/host.h"
#include "hosts/common/option_values.h"
#include "services/platform/machine.h"

namespace vornake::host {

std::optional<std::string> missing_disk_file_hint(const ProgramDescription& program, const ProgramOutcome& outcome) {
  if (!program.disk_file || outcome.status == 0 || outcome.host_stop) return std::nullopt;
  const auto& missing = pc::machine.dos.last_missing;
  if (!missing || missing->host_folder.empty() || !same_letters(missing->name, program.disk_file)) return std::nullopt;
  // The folder as the user would type it again: absolute, without "." steps.
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(missing->host_folder, ec);
  if (ec) folder = missing->host_folder;
  std::string shown = folder.lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return std::string(program.name) + ": no " + program.disk_file + " in " + shown +
         "; start it in the disk's folder or give --dos-dir=FOLDER (vornake-" + program.name + " does this)";
}

}  // namespace vornake::host
