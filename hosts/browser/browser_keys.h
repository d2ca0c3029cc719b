// SPDX-License-Identifier: GPL-2.0-or-later
// Key events of the page (KeyboardEvent `code`, `key` and the modifier state) as the BIOS
// character and scan codes a PC program reads, the same codes the window host gives.
//
// `key` is what the keyboard layout makes of a press: the character typed (German letters,
// AltGr's @ and braces) or the name of a key that types none. Characters come from `key`;
// keys that type nothing, and Ctrl- and Alt- combinations, from the key's name or, for the
// top row and the keypad, from `code`. Alt is the left Alt key; AltGr is left to the layout.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "hosts/common/bios_keys.h"

namespace vornake::host {

// The modifier state of a KeyboardEvent as bits.
enum PageModifier : unsigned {
  page_shift = 1,
  page_ctrl = 2,
  page_alt = 4,
  page_altgraph = 8,
  page_numlock = 16,
};

// What a key press gives the program, or nothing (a modifier alone, a lock key, a dead key,
// a character code page 437 does not have).
std::optional<BiosKey> bios_key_for_page_event(const std::string& code, const std::string& key, unsigned modifiers);

}  // namespace vornake::host
