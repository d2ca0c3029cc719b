// SPDX-License-Identifier: GPL-2.0-or-later
#include "setup/setup.h"

#include "services/display/display.h"
#include "services/frame/frame.h"

namespace vornake::setup {

const ProgramRequirements requirements{
    .name = "setup",
    .needs_coprocessor = false,
    .needs_286 = true,
    // The image, data and stack end at 58,848 bytes; the dialogue's answers take one string
    // storage block (32,768) on top, and the hand-off gives everything back before the
    // interpreter starts.
    .memory_needed = 91616,
    .uses_floating_point = false,
    .uses_files = false,
    .note_queue_size = 32,
    .image_end = 58848,
};

// Location numbers of the call sites: 10-20 here, 100-399 title and menu, 400-899 the drive
// dialogue, 900-999 the hand-off.
void setup_main() {
  SetupVariables v;
  statement(10);
  start_program();
  statement(20);
  clear_screen();
  title_and_menu(v);
  drive_dialogue(v);
  installation_handoff(v);
}

}  // namespace vornake::setup
