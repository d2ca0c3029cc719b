// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up: the environment switches, the survey of the machine and the requirement checks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/frame/machine_profile.h"

namespace vornake {

// An environment switch: given true, given false, or not given.
enum class SwitchValue : std::uint8_t { not_given, yes, no };

// The first environment string that names `name`: it begins with the name byte for byte and
// the name is followed by "=", a blank or the end of the string. nullptr when none does.
const std::string* find_environment_string(const std::vector<std::string>& environment, std::string_view name);
// A switch by that rule: the one character after the "=" or blank, upper-cased (a-z only),
// "T"/"Y" true, "F"/"N" false, anything else (or nothing) not given.
SwitchValue environment_switch(const std::vector<std::string>& environment, std::string_view name);

// The four switches as start-up read them.
struct EnvironmentSwitches {
  SwitchValue coprocessor = SwitchValue::not_given;  // "87"
  SwitchValue cga_snow = SwitchValue::not_given;     // "CGASNOWCHK"
  SwitchValue hercules = SwitchValue::not_given;     // "HERC"
  SwitchValue vga = SwitchValue::not_given;          // "VGA"
};
extern EnvironmentSwitches environment_switches;

// Fills machine_profile: program prefix, switches, DOS version, processor, coprocessor,
// display adapter, start-up mode and cursor shape.
void survey_machine();
// Checks the requirements in their order (DOS version, memory, coprocessor, processor) and
// returns the refusal message of the first that fails, or nullptr. The memory check grows
// the program's block to the largest size DOS allows; its end becomes the memory top of the
// services (service_memory).
const char* check_requirements(const ProgramRequirements& needs);

// Unless a program says where its image ends, its own image, data and stack end this far
// below `memory_needed`: the amount includes its first string storage block.
inline constexpr std::uint32_t first_string_block_bytes = 32768;

}  // namespace vornake
