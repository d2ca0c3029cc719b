// Start-up: the environment switches, the survey of the machine and the requirement checks.
#pragma once
#include <optional>
#include <string_view>

#include "services/frame/machine_profile.h"

namespace vornake {

// Fills machine_profile from the machine and the environment switches.
void survey_machine();
// The refusal message of the first requirement that fails, or nullptr.
const char* check_requirements(const ProgramRequirements& needs);

}  // namespace vornake
