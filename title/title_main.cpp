#include "title/title.h"

#include "services/frame/frame.h"

namespace vornake::title {

const ProgramRequirements requirements{
    .name = "title",
    .needs_coprocessor = false,
    .needs_286 = true,
    .memory_needed = 122816,
    .uses_floating_point = true,
    .uses_files = true,
    .note_queue_size = 32,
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
