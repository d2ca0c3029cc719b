// The installer's main routine.
#pragma once

#include "services/frame/machine_profile.h"

namespace vornake::setup {
extern const ProgramRequirements requirements;
void setup_main();
}  // namespace vornake::setup
