// SPDX-License-Identifier: GPL-2.0-or-later
#include "title/title.h"

#include "services/frame/frame.h"

namespace vornake::title {

const ProgramRequirements requirements{
    .name = "title",
    .needs_coprocessor = false,
    .needs_286 = true,
    // The image, data and stack end at 90,048 bytes; a run to its end takes one string
    // storage block (32,768), the record of "Titel.dat" with its 128-byte buffer (144) and the
    // note queue (256) on top.
    .memory_needed = 123216,
    .uses_floating_point = true,
    .uses_files = true,
    .note_queue_size = 32,
    .image_end = 90048,
};

void title_main() {
  TitleVariables v;
  statement(10);
  start_program();
  line_art_opening(v);
  captions(v);
  picture_and_fanfare(v);
  statement(9990);
  end_program();
}

}  // namespace vornake::title
