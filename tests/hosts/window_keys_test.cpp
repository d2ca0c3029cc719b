// SPDX-License-Identifier: GPL-2.0-or-later
// The window's key mapping, without opening a window. Built only with the window host (its
// library brings the SDL headers).
#if __has_include(<SDL_keycode.h>)
#include "hosts/window/window_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vornake::host {
namespace {

struct PressCase {
  const char* what;
  SDL_Keycode key;
  Uint16 mods;
  std::optional<BiosKey> expected;
};

std::string shown(const std::optional<BiosKey>& k) {
  if (!k) return "nothing";
  return std::to_string(k->character) + "/" + std::to_string(k->scan);
}

TEST(WindowKeys, KeyPressesGiveTheBiosCodesOfKeysThatTypeNoCharacter) {
  const PressCase cases[] = {
      {"Enter", SDLK_RETURN, 0, BiosKey{0x0D, 0x1C}},
      {"keypad Enter", SDLK_KP_ENTER, 0, BiosKey{0x0D, 0x1C}},
      {"Ctrl-Enter", SDLK_RETURN, KMOD_LCTRL, BiosKey{0x0A, 0x1C}},
      {"Esc", SDLK_ESCAPE, 0, BiosKey{0x1B, 0x01}},
      {"Tab", SDLK_TAB, 0, BiosKey{0x09, 0x0F}},
      {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, BiosKey{0, 0x0F}},
      {"Backspace", SDLK_BACKSPACE, 0, BiosKey{0x08, 0x0E}},
      {"F1", SDLK_F1, 0, BiosKey{0, 0x3B}},
      {"F10", SDLK_F10, 0, BiosKey{0, 0x44}},
      {"F11", SDLK_F11, 0, BiosKey{0, 0x85}},
      {"F12", SDLK_F12, 0, BiosKey{0, 0x86}},
      {"Shift-F1", SDLK_F1, KMOD_RSHIFT, BiosKey{0, 0x54}},
      {"Ctrl-F10", SDLK_F10, KMOD_RCTRL, BiosKey{0, 0x67}},
      {"Alt-F2", SDLK_F2, KMOD_LALT, BiosKey{0, 0x69}},
      {"Alt wins over Ctrl and Shift on F-keys", SDLK_F12, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT, BiosKey{0, 0x8C}},
      {"Up", SDLK_UP, 0, BiosKey{0, 0x48}},
      {"Down", SDLK_DOWN, 0, BiosKey{0, 0x50}},
      {"Left", SDLK_LEFT, 0, BiosKey{0, 0x4B}},
      {"Right", SDLK_RIGHT, 0, BiosKey{0, 0x4D}},
      {"Home", SDLK_HOME, 0, BiosKey{0, 0x47}},
      {"End", SDLK_END, 0, BiosKey{0, 0x4F}},
      {"PgUp", SDLK_PAGEUP, 0, BiosKey{0, 0x49}},
      {"PgDn", SDLK_PAGEDOWN, 0, BiosKey{0, 0x51}},
      {"Ins", SDLK_INSERT, 0, BiosKey{0, 0x52}},
      {"Del", SDLK_DELETE, 0, BiosKey{0, 0x53}},
      {"Ctrl-Left", SDLK_LEFT, KMOD_LCTRL, BiosKey{0, 0x73}},
      {"Ctrl-PgUp", SDLK_PAGEUP, KMOD_LCTRL, BiosKey{0, 0x84}},
      {"keypad 8 without Num Lock is Up", SDLK_KP_8, 0, BiosKey{0, 0x48}},
      {"keypad . without Num Lock is Del", SDLK_KP_PERIOD, 0, BiosKey{0, 0x53}},
      {"keypad 8 with Num Lock types a digit", SDLK_KP_8, KMOD_NUM, std::nullopt},
      {"Ctrl-A", SDLK_a, KMOD_LCTRL, BiosKey{1, 0x1E}},
      {"Ctrl-C", SDLK_c, KMOD_RCTRL, BiosKey{3, 0x2E}},
      {"Ctrl-Shift-Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, BiosKey{26, 0x2C}},
      {"Alt-X", SDLK_x, KMOD_LALT, BiosKey{0, 0x2D}},
      {"Alt-1", SDLK_1, KMOD_LALT, BiosKey{0, 0x78}},
      {"Alt-0", SDLK_0, KMOD_LALT, BiosKey{0, 0x81}},
      {"Ctrl-Break", SDLK_PAUSE, KMOD_LCTRL, BiosKey{0, 0}},
      {"Ctrl-Scroll Lock is Break too", SDLK_SCROLLLOCK, KMOD_RCTRL, BiosKey{0, 0}},
      {"a letter comes as text", SDLK_a, 0, std::nullopt},
      {"a shifted letter comes as text", SDLK_a, KMOD_LSHIFT | KMOD_CAPS, std::nullopt},
      {"right Alt is AltGr: its character comes as text", SDLK_q, KMOD_RALT, std::nullopt},
      {"space comes as text", SDLK_SPACE, 0, std::nullopt},
      {"a modifier alone gives nothing", SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
  };
  for (const PressCase& c : cases) {
    const auto got = bios_key_for_press(c.key, c.mods);
    EXPECT_EQ(shown(got), shown(c.expected)) << c.what;
  }
}

TEST(WindowKeys, TypedTextGivesCodePage437WithTheScanCodeOfItsKey) {
  struct TextCase {
    const char* text;
    std::vector<std::pair<int, int>> keys;
  };
  const TextCase cases[] = {
      {"a", {{'a', 0x1E}}},
      {"A", {{'A', 0x1E}}},
      {" ", {{' ', 0x39}}},
      {"1!", {{'1', 0x02}, {'!', 0x02}}},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", {{0x84, 0x28}, {0x94, 0x27}, {0x81, 0x1A}}},  // ä ö ü
      {"\xC3\x84\xC3\x96\xC3\x9C", {{0x8E, 0x28}, {0x99, 0x27}, {0x9A, 0x1A}}},  // Ä Ö Ü
      {"\xC3\x9F", {{0xE1, 0x0C}}},                                                // ß
      {"\xE2\x82\xAC", {}},              // the euro sign is not in code page 437
      {"x\xFFy", {{'x', 0x2D}}},         // not UTF-8: the rest is dropped
      {"\r\t", {}},                      // control characters come as key presses
  };
  for (const TextCase& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const BiosKey& k : bios_keys_for_text(c.text)) got.emplace_back(k.character, k.scan);
    EXPECT_EQ(got, c.keys) << c.text;
  }
}

TEST(WindowKeys, HostKeysAreAltEnterAndPauseOnly) {
  EXPECT_EQ(host_key_for_press(SDLK_RETURN, KMOD_LALT), HostKey::toggle_fullscreen);
  EXPECT_EQ(host_key_for_press(SDLK_KP_ENTER, KMOD_RALT), HostKey::toggle_fullscreen);
  EXPECT_EQ(host_key_for_press(SDLK_PAUSE, 0), HostKey::stop);
  EXPECT_EQ(host_key_for_press(SDLK_PAUSE, KMOD_LCTRL), HostKey::none);  // Ctrl-Break is the program's
  EXPECT_EQ(host_key_for_press(SDLK_RETURN, 0), HostKey::none);
  for (SDL_Keycode f = SDLK_F1; f <= SDLK_F12; ++f)
    for (int mods : {0, int{KMOD_LSHIFT}, int{KMOD_LCTRL}, int{KMOD_LALT}})
      EXPECT_EQ(host_key_for_press(f, static_cast<Uint16>(mods)), HostKey::none) << "F-keys belong to the program";
}

TEST(WindowLastScreen, KeptWhenThereIsSomethingToReadAndSomeoneToReadIt) {
  struct Case {
    const char* what;
    LastScreenFacts facts;  // stopped, text mode, shows something, key script, typed
    bool kept;
  };
  const Case cases[] = {
      {"an interactive run ends on setup's report", {false, true, true, false, false}, true},
      {"a script started it, then keys were typed in the window", {false, true, true, true, true}, true},
      {"a scripted run that ends by itself", {false, true, true, true, false}, false},
      {"stopped from outside", {true, true, true, false, true}, false},
      {"the title's cleared screen", {false, true, false, false, false}, false},
      {"ended in a graphics mode", {false, false, false, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(window_keeps_last_screen(c.facts), c.kept) << c.what;
}

}  // namespace
}  // namespace vornake::host
#endif
