// SPDX-License-Identifier: GPL-2.0-or-later
// A line of advice after a run that ended for an easy mistake (a program started away from its
// disk), written by the host after the program's own message; the program's behaviour and its
// exit status stay as they are.
#pragma once

#include <optional>
#include <string>

#include "services/frame/frame.h"

namespace vornake::host {

struct ProgramDescription;

// The hint for a run that ended as `outcome`, or nothing. A run that did not end well and whose
// last missing file (a DOS open, the command interpreter's lookup) is the program's disk file
// gets "NAME: no FILE in FOLDER; start it in the disk's folder or give --dos-dir=FOLDER
// (vornake-NAME does this)".
std::optional<std::string> missing_disk_file_hint(const ProgramDescription& program, const ProgramOutcome& outcome);

}  // namespace vornake::host
