// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard polling: the pending-key slot over the keyboard BIOS. Neither operation waits.
#pragma once
#include <cstdint>
#include <optional>

#include "services/keyboard_strings/byte_string.h"

namespace vornake {

struct PendingKey {
  std::optional<std::uint16_t> key;  // character code | scan code << 8
};
extern PendingKey pending_key;

std::int16_t key_waiting();  // -1 when a key is available (it stays pending), else 0
ByteString inkey();          // "", one byte, or 0 and the scan code of an extended key

}  // namespace vornake
