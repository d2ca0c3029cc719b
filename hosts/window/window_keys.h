// SPDX-License-Identifier: GPL-2.0-or-later
// Key events of the window as the BIOS character and scan codes a PC program reads.
//
// A key that types a character arrives twice from the window system: as a key press and as
// text. Typed characters are taken from the text (so the keyboard layout, dead keys and
// German letters work) and the key press gives only what types no character: Enter, Esc,
// Tab, Backspace, the extended keys (character code 0 and a scan code) and the Ctrl- and
// Alt- combinations. The left Alt key counts as Alt; the right one is left to the layout
// (AltGr on a German keyboard types @, \ and the braces).
#pragma once
#include <SDL_keyboard.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/bios_keys.h"

namespace vornake::host {

// The window's own keys, which the program never sees.
enum class HostKey {
  none,
  toggle_fullscreen,  // Alt-Enter
  stop,               // Pause (Ctrl-Pause is Ctrl-Break and goes to the program)
};

HostKey host_key_for_press(SDL_Keycode key, Uint16 modifiers);

// What a key press gives the program, or nothing when the key types a character (that comes
// with the text) or gives no keystroke at all (a modifier alone, a lock key).
std::optional<BiosKey> bios_key_for_press(SDL_Keycode key, Uint16 modifiers);

// Typed text (UTF-8): one keystroke per character that code page 437 has; others are dropped.
std::vector<BiosKey> bios_keys_for_text(const std::string& utf8);

// What decides whether the window keeps a program's last text screen until a key.
struct LastScreenFacts {
  bool stopped_from_outside;  // window closed, host stop key, signal: the user is done already
  bool text_mode;             // the program ended in a text mode
  bool screen_shows_something;
  bool key_script;            // --keys was given
  bool typed_in_window;       // a key typed in the window reached the program during the run
};
// The screen is kept when there is something to read on it and someone is there to read it:
// a run without a key script, or one where keys were typed in the window. A scripted run that
// ends by itself closes the window at once and does not wait for a human.
bool window_keeps_last_screen(const LastScreenFacts& facts);

}  // namespace vornake::host
