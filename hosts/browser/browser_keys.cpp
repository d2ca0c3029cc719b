// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/browser/browser_keys.h"

#include <string_view>

#include "hosts/common/cp437.h"

namespace vornake::host {
namespace {

BiosKey extended(std::uint8_t scan) { return {0, scan}; }

// The cursor block by `key` (with Num Lock off the keypad gives the same names): plain scan
// code, and the codes the BIOS gives with Ctrl where it has them.
std::optional<BiosKey> cursor_key(std::string_view key, bool ctrl) {
  struct Cursor {
    std::string_view key;
    std::uint8_t scan, ctrl_scan;
  };
  static constexpr Cursor keys[] = {
      {"ArrowUp", 0x48, 0x48},  {"ArrowDown", 0x50, 0x50}, {"ArrowLeft", 0x4B, 0x73}, {"ArrowRight", 0x4D, 0x74},
      {"Home", 0x47, 0x77},     {"End", 0x4F, 0x75},       {"PageUp", 0x49, 0x84},    {"PageDown", 0x51, 0x76},
      {"Insert", 0x52, 0x52},   {"Delete", 0x53, 0x53},
  };
  for (const Cursor& c : keys)
    if (key == c.key) return extended(ctrl ? c.ctrl_scan : c.scan);
  return std::nullopt;
}

// F1..F12 from `key` ("F5"), or 0.
int function_number(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (char ch : key.substr(1)) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

// The letter of a Ctrl- or Alt- combination: the layout's letter when `key` is one, else the
// letter key's position (`code` "KeyA".."KeyZ"), or 0.
char combination_letter(std::string_view code, std::string_view key) {
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
    return static_cast<char>(key[0] & ~0x20);
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') return code[3];
  return 0;
}

}  // namespace

std::optional<BiosKey> bios_key_for_page_event(const std::string& code, const std::string& key, unsigned modifiers) {
  const bool altgraph = modifiers & page_altgraph;
  const bool shift = modifiers & page_shift;
  // AltGr arrives as Ctrl and Alt together on some systems: the layout's character wins.
  const bool ctrl = (modifiers & page_ctrl) && !altgraph;
  const bool alt = (modifiers & page_alt) && !altgraph;

  if (const int n = function_number(key)) {
    const char* prefix = alt ? "Alt-" : ctrl ? "Ctrl-" : shift ? "Shift-" : "";
    return key_for_name(std::string(prefix) + "F" + std::to_string(n));
  }
  if (auto c = cursor_key(key, ctrl)) return c;

  if (key == "Enter") return BiosKey{static_cast<std::uint8_t>(ctrl ? 0x0A : 0x0D), 0x1C};
  if (key == "Escape") return BiosKey{0x1B, 0x01};
  if (key == "Tab") return shift ? extended(0x0F) : BiosKey{0x09, 0x0F};
  if (key == "Backspace") return BiosKey{static_cast<std::uint8_t>(ctrl ? 0x7F : 0x08), 0x0E};
  if (key == "Pause" || key == "Cancel" || key == "ScrollLock") {
    if (ctrl) return BiosKey{0, 0};  // Ctrl-Break
    return std::nullopt;
  }

  if (ctrl || alt) {
    if (const char letter = combination_letter(code, key)) {
      if (alt) return extended(letter_scan(letter));
      return BiosKey{static_cast<std::uint8_t>(letter - 'A' + 1), letter_scan(letter)};
    }
  }
  if (alt) {
    // Alt with the top row: 1-9, 0, - and = have their own scan codes.
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '1' && code[5] <= '9')
      return extended(static_cast<std::uint8_t>(0x78 + (code[5] - '1')));
    if (code == "Digit0") return extended(0x81);
    if (code == "Minus") return extended(0x82);
    if (code == "Equal") return extended(0x83);
    return std::nullopt;
  }

  // A typed character: one code point that code page 437 has. With Ctrl, only letters above.
  if (ctrl) return std::nullopt;
  std::size_t length = 0;
  const char32_t c = key.empty() ? 0 : utf8_decode(key, 0, length);
  if (length == 0 || length != key.size() || c < 32 || c == 127) return std::nullopt;
  if (auto byte = unicode_to_cp437(c)) return key_for_character(*byte);
  return std::nullopt;
}

}  // namespace vornake::host
