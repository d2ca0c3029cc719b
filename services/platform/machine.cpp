// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/machine.h"

#include "services/platform/clock.h"
#include "services/platform/video_bios.h"

namespace vornake::pc {

Machine machine;

void power_on(const MachineConfig& config, HostPort* host) {
  machine.host = nullptr;  // the BIOS sets itself up without a host turn
  machine.config = config;
  machine.keyboard = KeyboardHardware{};
  machine.timer = TimerHardware{};
  machine.timer.clock_vector = &bios_clock_handler;
  machine.dos = DosState{};
  machine.dos.major_version = config.dos_major;
  machine.dos.environment = config.environment;
  const bool has_comspec = [&] {
    for (const auto& s : config.environment)
      if (s.rfind("COMSPEC=", 0) == 0) return true;
    return false;
  }();
  if (config.default_comspec && !has_comspec) machine.dos.environment.push_back("COMSPEC=C:\\COMMAND.COM");
  machine.video = VideoHardware{};
  std::uint8_t start = bios_mode_geometry(config.start_mode) ? config.start_mode : 3;
  // A monochrome card is always in mode 7 and a colour-only card never is.
  const bool mono_card = config.adapter == Adapter::mda || config.adapter == Adapter::hercules;
  if (mono_card) start = 7;
  if ((config.adapter == Adapter::cga || config.adapter == Adapter::ega) && start == 7) start = 3;
  video_set_mode(start);
  machine.host = host;
}

}  // namespace vornake::pc

#include "services/platform/host_port.h"

namespace vornake::pc {
const MachineConfig& configured_machine() { return machine.config; }

void host_pace(PacePoint point) {
  if (machine.host) machine.host->pace(point);
}
}  // namespace vornake::pc
