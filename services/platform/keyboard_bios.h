// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard BIOS (interrupt 16h) over the 15-key type-ahead buffer. A key is a character
// code in the low byte and a scan code in the high byte; extended keys have character code 0.
#pragma once
#include <cstdint>
#include <optional>

namespace vornake::pc {

// Service 01h: the next key without removing it, or nothing. When the buffer is empty the host
// gets its turn (it may deliver keys and advance time) and the buffer is looked at once more.
std::optional<std::uint16_t> keyboard_status();
// Service 00h: remove and return the next key, waiting for one.
std::uint16_t keyboard_read();
// Keyboard interrupt side: a host puts a keystroke into the buffer. A full buffer drops it.
bool keyboard_push(std::uint8_t character, std::uint8_t scan);

}  // namespace vornake::pc
