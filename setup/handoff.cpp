// SPDX-License-Identifier: GPL-2.0-or-later
// After "J": the installer copies nothing itself. It clears the screen and hands the process
// over to the command interpreter, which runs the install batch file "-.BAT" with the floppy
// answer as its first and the hard-disk answer as its second argument. Nothing after shell
// runs: the process ends with the interpreter's exit code.
#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/shell/shell.h"
#include "setup/setup.h"

namespace vornake::setup {

void installation_handoff(SetupVariables& v) {
  statement(900);
  clear_screen();
  statement(910);
  const ByteString command = concatenate(
      concatenate(concatenate(ByteString::literal("-.BAT "), v.floppy), ByteString::literal(" ")), v.hard_disk);
  statement(920);
  shell(command);
}

}  // namespace vornake::setup
