// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS facts and functions the program frame uses: version, environment block, print
// string. File handles and program execution live beside it (dos_files, dos_exec).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vornake::pc {

int dos_major_version();  // function 30h (DOS 1.x reports 0)
// The environment block's strings in order, as bytes ("NAME=value").
const std::vector<std::string>& dos_environment();
// Function 09h: writes the text at the cursor through the BIOS, no line break added.
void dos_print_string(std::string_view text);
// Everything written by function 09h during this run, for the host to echo.
const std::string& dos_console_output();

}  // namespace vornake::pc
