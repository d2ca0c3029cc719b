// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a --machine value. A value is either taken or refused with
// std::invalid_argument; a taken one must give a machine that powers on and passes through the
// start-up survey and the requirement checks of both programs without fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "hosts/common/host.h"
#include "services/frame/startup.h"
#include "services/platform/machine.h"
#include "setup/setup.h"
#include "title/title.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vornake::pc::MachineConfig config;
  try {
    vornake::host::parse_machine_option(text, config);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  config.environment = {"87=N", "VGA=Y"};
  for (const vornake::ProgramRequirements* needs : {&vornake::title::requirements, &vornake::setup::requirements}) {
    vornake::pc::power_on(config, nullptr);
    vornake::survey_machine();
    (void)vornake::check_requirements(*needs);
  }
  return 0;
}
