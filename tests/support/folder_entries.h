// SPDX-License-Identifier: GPL-2.0-or-later
// A folder listing as DOS sees it, a line an entry, for comparing listings in tests.
#pragma once
#include <string>
#include <vector>

#include "services/platform/dos_paths.h"

namespace vornake::test {

// "NAME" for a file, "NAME/" for a folder, "NAME*" for neither, "NAME@" for a link, with the
// host name after "=" when it is not the DOS name.
inline std::vector<std::string> shown_entries(const pc::DosFolderEntries& entries) {
  std::vector<std::string> out;
  for (const pc::DosEntry& e : entries) {
    std::string line = e.name + (e.directory ? "/" : "") + (e.special ? "*" : "") + (e.link ? "@" : "");
    if (e.host_path.filename().string() != e.name) line += "=" + e.host_path.filename().string();
    out.push_back(line);
  }
  return out;
}

}  // namespace vornake::test
