#include "setup/setup.h"

#include "services/frame/frame.h"

namespace vornake::setup {

const ProgramRequirements requirements{
    .name = "setup",
    .needs_coprocessor = false,
    .needs_286 = true,
    .memory_needed = 91616,
    .uses_floating_point = false,
    .uses_files = false,
    .note_queue_size = 32,
};

void setup_main() {
  statement(10);
  start_program();
  end_program();
}

}  // namespace vornake::setup
