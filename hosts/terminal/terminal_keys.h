// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal delivers, turned into BIOS keystrokes (character code, scan code).
// Key names are the terminfo/curses names of decoded key sequences ("KEY_UP", "KEY_F(5)",
// "kLFT5"), so this table needs no terminal and no escape sequences of its own.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/bios_keys.h"

namespace vornake::host {

// Ctrl-] ends the program from the host; the program never sees it.
inline constexpr char32_t host_stop_character = 0x1D;
inline constexpr const char* host_stop_key_name = "Ctrl-]";

struct TerminalInput {
  enum class Kind { character, key, resize } kind = Kind::character;
  char32_t character = 0;  // a typed Unicode character or control character
  std::string key_name;    // a decoded function or cursor key
};

struct KeyAction {
  enum class Kind { none, key, host_stop } kind = Kind::none;
  BiosKey key{};
};

// A typed character: printable characters as their CP437 byte with their key's scan code,
// control characters as the Ctrl-letter keys (Ctrl-C is 3 with scan 2Eh), Enter, Tab,
// Backspace (also DEL) and Esc as their keys.
KeyAction key_for_typed(char32_t character);
// Esc immediately followed by a character, as terminals send Alt-letter and Alt-digit.
std::optional<BiosKey> key_for_alt(char32_t character);
// A function, cursor or editing key by its curses name.
KeyAction key_for_key_name(std::string_view name);

// Decodes what one read of the terminal gave, in order. Resize events are left out.
std::vector<KeyAction> decode_inputs(const std::vector<TerminalInput>& inputs);

}  // namespace vornake::host
