// SPDX-License-Identifier: GPL-2.0-or-later
// Folders and output files named by the options, checked before the program starts, and the
// outputs that could not be written during the run.
#pragma once
#include <string>
#include <vector>

namespace vornake::host {

// Throws std::invalid_argument "OPTION: PATH: why" unless `path` is a folder that can be
// read and searched.
void check_folder(const std::string& option, const std::string& path);

// Throws std::invalid_argument "OPTION: PATH: why" unless a file can be written at `path`:
// a regular file that can be opened for writing, or a new name in a folder where a file can
// be made (the check removes the file it made). A named pipe, a device, a socket and a link
// that leads nowhere are refused.
void check_output_file(const std::string& option, const std::string& path);

// An output that could not be written during the run: the runner prints every message and
// ends with exit_output_failed.
void report_output_failure(const std::string& message);
std::vector<std::string> take_output_failures();

}  // namespace vornake::host
