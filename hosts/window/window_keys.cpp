// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_keys.h"

#include <string>

#include "hosts/common/cp437.h"

namespace vornake::host {
namespace {

constexpr Uint16 shift_keys = KMOD_LSHIFT | KMOD_RSHIFT;
constexpr Uint16 ctrl_keys = KMOD_LCTRL | KMOD_RCTRL;
constexpr Uint16 alt_key = KMOD_LALT;

BiosKey extended(std::uint8_t scan) { return {0, scan}; }

// The keys of the cursor block and, with Num Lock off, of the keypad: plain scan code, and the
// codes the BIOS gives with Ctrl where it has them.
std::optional<BiosKey> cursor_key(SDL_Keycode key, bool ctrl) {
  struct Cursor {
    SDL_Keycode key, keypad;
    std::uint8_t scan, ctrl_scan;
  };
  static constexpr Cursor keys[] = {
      {SDLK_UP, SDLK_KP_8, 0x48, 0x48},       {SDLK_DOWN, SDLK_KP_2, 0x50, 0x50},
      {SDLK_LEFT, SDLK_KP_4, 0x4B, 0x73},     {SDLK_RIGHT, SDLK_KP_6, 0x4D, 0x74},
      {SDLK_HOME, SDLK_KP_7, 0x47, 0x77},     {SDLK_END, SDLK_KP_1, 0x4F, 0x75},
      {SDLK_PAGEUP, SDLK_KP_9, 0x49, 0x84},   {SDLK_PAGEDOWN, SDLK_KP_3, 0x51, 0x76},
      {SDLK_INSERT, SDLK_KP_0, 0x52, 0x52},   {SDLK_DELETE, SDLK_KP_PERIOD, 0x53, 0x53},
  };
  for (const Cursor& c : keys)
    if (key == c.key || key == c.keypad) return extended(ctrl ? c.ctrl_scan : c.scan);
  return std::nullopt;
}

bool is_keypad_cursor(SDL_Keycode key) {
  return (key >= SDLK_KP_1 && key <= SDLK_KP_9) || key == SDLK_KP_0 || key == SDLK_KP_PERIOD;
}

}  // namespace

HostKey host_key_for_press(SDL_Keycode key, Uint16 modifiers) {
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) return HostKey::toggle_fullscreen;
  if (key == SDLK_PAUSE && !(modifiers & ctrl_keys)) return HostKey::stop;
  return HostKey::none;
}

std::optional<BiosKey> bios_key_for_press(SDL_Keycode key, Uint16 modifiers) {
  const bool shift = modifiers & shift_keys, ctrl = modifiers & ctrl_keys, alt = modifiers & alt_key;

  if (key >= SDLK_F1 && key <= SDLK_F12) {
    const int n = static_cast<int>(key - SDLK_F1) + 1;
    const char* prefix = alt ? "Alt-" : ctrl ? "Ctrl-" : shift ? "Shift-" : "";
    return key_for_name(std::string(prefix) + "F" + std::to_string(n));
  }
  if (is_keypad_cursor(key) && (modifiers & KMOD_NUM)) return std::nullopt;  // a digit, typed
  if (auto c = cursor_key(key, ctrl)) return c;

  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return BiosKey{static_cast<std::uint8_t>(ctrl ? 0x0A : 0x0D), 0x1C};
    case SDLK_ESCAPE: return BiosKey{0x1B, 0x01};
    case SDLK_TAB: return shift ? extended(0x0F) : BiosKey{0x09, 0x0F};
    case SDLK_BACKSPACE: return BiosKey{static_cast<std::uint8_t>(ctrl ? 0x7F : 0x08), 0x0E};
    case SDLK_PAUSE:
    case SDLK_SCROLLLOCK:
      if (ctrl) return BiosKey{0, 0};  // Ctrl-Break
      return std::nullopt;
    default: break;
  }

  if (key >= SDLK_a && key <= SDLK_z) {
    const char letter = static_cast<char>('A' + (key - SDLK_a));
    if (alt) return extended(letter_scan(letter));
    if (ctrl) return BiosKey{static_cast<std::uint8_t>(letter - 'A' + 1), letter_scan(letter)};
    return std::nullopt;
  }
  if (alt) {
    // Alt with the top row: 1-9, 0, - and = have their own scan codes.
    if (key >= SDLK_1 && key <= SDLK_9) return extended(static_cast<std::uint8_t>(0x78 + (key - SDLK_1)));
    if (key == SDLK_0) return extended(0x81);
    if (key == SDLK_MINUS) return extended(0x82);
    if (key == SDLK_EQUALS) return extended(0x83);
  }
  return std::nullopt;
}

std::vector<BiosKey> bios_keys_for_text(const std::string& utf8) {
  std::vector<BiosKey> keys;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    const char32_t c = utf8_decode(utf8, at, length);
    if (length == 0) break;  // not UTF-8: drop the rest
    at += length;
    if (c < 32 || c == 127) continue;  // control characters come as key presses
    if (auto byte = unicode_to_cp437(c)) keys.push_back(key_for_character(*byte));
  }
  return keys;
}

bool window_keeps_last_screen(const LastScreenFacts& facts) {
  if (facts.stopped_from_outside || !facts.text_mode || !facts.screen_shows_something) return false;
  return !facts.key_script || facts.typed_in_window;
}

}  // namespace vornake::host
