// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/keyboard_bios.h"

#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::pc {

std::optional<std::uint16_t> keyboard_status() {
  auto& buffer = machine.keyboard.buffer;
  if (buffer.empty() && machine.host) machine.host->keyboard_idle();
  if (buffer.empty()) return std::nullopt;
  return buffer.front();
}

std::uint16_t keyboard_read() {
  auto& buffer = machine.keyboard.buffer;
  while (buffer.empty()) {
    if (!machine.host) return 0;
    machine.host->keyboard_idle();
  }
  const std::uint16_t key = buffer.front();
  buffer.pop_front();
  return key;
}

bool keyboard_push(std::uint8_t character, std::uint8_t scan) {
  auto& buffer = machine.keyboard.buffer;
  if (buffer.size() >= KeyboardHardware::capacity) return false;
  buffer.push_back(static_cast<std::uint16_t>(character | scan << 8));
  return true;
}

}  // namespace vornake::pc
