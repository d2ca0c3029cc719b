// SPDX-License-Identifier: GPL-2.0-or-later
// BIOS character and scan codes of keys, by name and by the character they type.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vornake::host {

struct BiosKey {
  std::uint8_t character;  // 0 for extended keys
  std::uint8_t scan;
};

// The key that types a CP437 character: its code with the scan code of its key on a US
// keyboard (German letters with the scan code of their key on a German keyboard).
BiosKey key_for_character(std::uint8_t cp437);
// Named keys: Enter Esc Tab Backspace Space F1-F12 Up Down Left Right Home End PgUp PgDn Ins
// Del, Shift-/Ctrl-/Alt-F1..F12, Alt-A..Alt-Z, Ctrl-A..Ctrl-Z, Ctrl-Break, matched without
// regard to case ("space", "ENTER", "ctrl-c").
std::optional<BiosKey> key_for_name(std::string_view name);
// The keys a script can name, for a message that refuses an unknown one.
const char* key_names();
// Scan code of a letter key (A-Z), used for Ctrl- and Alt- combinations.
std::uint8_t letter_scan(char letter);

}  // namespace vornake::host
