// SPDX-License-Identifier: GPL-2.0-or-later
// What the picture-phase tests of the title share: the committed "Titel.dat" decoded on its
// own terms, and fixture folders with variants of it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vornake::test {

// The lines of disk/Titel.dat without their CR LF.
std::vector<std::string> disk_picture_lines();
// The 320x200 attributes a "Titel.dat" of full-screen numbers stands for, row after row.
std::vector<int> picture_attributes(const std::vector<std::string>& lines);
// A fresh folder of this test process holding "Titel.dat" made of `lines`, each ended with
// CR LF (no file at all when `write_file` is false).
std::filesystem::path picture_folder(const std::string& name, const std::vector<std::string>& lines,
                                     bool write_file = true);

}  // namespace vornake::test
