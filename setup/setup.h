// SPDX-License-Identifier: GPL-2.0-or-later
// The installer's main routine and its phases.
#pragma once

#include "services/frame/machine_profile.h"
#include "services/keyboard_strings/byte_string.h"

namespace vornake::setup {

// The main routine's own variables: three strings, empty when the program starts.
struct SetupVariables {
  ByteString key;        // the last key read, upper-cased
  ByteString floppy;     // the floppy drive answer (a copy of key)
  ByteString hard_disk;  // the hard-disk drive answer (a copy of key)
};

extern const ProgramRequirements requirements;

void setup_main();
// Title block and menu; ends the program on "2", returns on "1".
void title_and_menu(SetupVariables& v);
// Drive prompts and confirmation, again after every "N"; returns on "J".
void drive_dialogue(SetupVariables& v);
// Hands the confirmed answers over to the install batch file. Never returns.
[[noreturn]] void installation_handoff(SetupVariables& v);

}  // namespace vornake::setup
