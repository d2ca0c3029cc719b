// SPDX-License-Identifier: GPL-2.0-or-later
// What the folder listings keep while a DosListingScope lives, shared by the name resolution
// (dos_paths.cpp) and the listings themselves (dos_listing.cpp).
#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <unordered_map>

#include "services/platform/dos_paths.h"

namespace vornake::pc::listing {

struct Folder;  // one folder's listing

// The listings by host folder, each drive root's canonical form (for the check of a path
// through a link) and the drive folders found there.
struct Cache {
  int scopes = 0;
  std::unordered_map<std::string, std::shared_ptr<Folder>> folders;
  std::string last_folder_key;     // the folder asked for last, while `last_folder` is set
  Folder* last_folder = nullptr;   // held by `folders`
  std::unordered_map<std::string, std::filesystem::path> canonical_roots;
  std::array<bool, dos_drive_count> drive_checked{};  // the drive's folder is there
};

Cache& cache();

// The entry of that name in a host folder, as dos_find_entry finds it; `listed` tells whether
// the folder could be listed at all (a folder that is not there, or not a folder, cannot).
std::optional<DosEntry> find_entry(const std::filesystem::path& host_folder, std::string_view name, bool& listed);

}  // namespace vornake::pc::listing
