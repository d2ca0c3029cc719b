// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/keyboard_strings/keyboard.h"

#include <string>

#include "services/platform/keyboard_bios.h"

namespace vornake {

PendingKey pending_key;

namespace {
// Moves a waiting keystroke from the BIOS buffer into the pending slot.
bool key_available() {
  if (pending_key.key) return true;
  if (!pc::keyboard_status()) return false;
  pending_key.key = pc::keyboard_read();
  return true;
}
}  // namespace

std::int16_t key_waiting() { return key_available() ? -1 : 0; }

ByteString inkey() {
  if (!key_available()) return ByteString{};
  const std::uint16_t key = *pending_key.key;
  pending_key.key.reset();
  const auto character = static_cast<char>(key & 0xFF);
  const auto scan = static_cast<char>(key >> 8);
  if (character != 0) return make_string_value(std::string(1, character));
  return make_string_value(std::string{'\0', scan});
}

}  // namespace vornake
