// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_keys.h"

#include <charconv>

#include "hosts/common/cp437.h"

namespace vornake::host {
namespace {

KeyAction key(BiosKey k) { return {KeyAction::Kind::key, k}; }
KeyAction named(std::string_view name) {
  const auto k = key_for_name(name);
  return k ? key(*k) : KeyAction{};
}

// Extended BIOS scan codes of the cursor and editing keys: plain, with Ctrl, with Alt.
struct CursorKey {
  std::string_view terminfo;  // base of the extended name (kLFT5 = Ctrl-Left)
  std::string_view curses;    // the plain key's curses name
  std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey cursor_keys[] = {
    {"kUP", "KEY_UP", 0x48, 0x8D, 0x98},     {"kDN", "KEY_DOWN", 0x50, 0x91, 0xA0},
    {"kLFT", "KEY_LEFT", 0x4B, 0x73, 0x9B},  {"kRIT", "KEY_RIGHT", 0x4D, 0x74, 0x9D},
    {"kHOM", "KEY_HOME", 0x47, 0x77, 0x97},  {"kEND", "KEY_END", 0x4F, 0x75, 0x9F},
    {"kPRV", "KEY_PPAGE", 0x49, 0x84, 0x99}, {"kNXT", "KEY_NPAGE", 0x51, 0x76, 0xA1},
    {"kIC", "KEY_IC", 0x52, 0x92, 0xA2},     {"kDC", "KEY_DC", 0x53, 0x93, 0xA3},
};

// Keys whose BIOS code does not depend on a modifier the terminal reports separately.
struct NamedKey {
  std::string_view curses;
  BiosKey key;
};
constexpr NamedKey other_keys[] = {
    {"KEY_BACKSPACE", {0x08, 0x0E}}, {"KEY_ENTER", {0x0D, 0x1C}}, {"KEY_BTAB", {0x00, 0x0F}},
    {"KEY_BREAK", {0x00, 0x00}},     {"KEY_A1", {0x00, 0x47}},    {"KEY_A3", {0x00, 0x49}},
    {"KEY_C1", {0x00, 0x4F}},        {"KEY_C3", {0x00, 0x51}},    {"KEY_SLEFT", {0x00, 0x4B}},
    {"KEY_SRIGHT", {0x00, 0x4D}},    {"KEY_SR", {0x00, 0x48}},    {"KEY_SF", {0x00, 0x50}},
    {"KEY_SHOME", {0x00, 0x47}},     {"KEY_SEND", {0x00, 0x4F}},  {"KEY_SPREVIOUS", {0x00, 0x49}},
    {"KEY_SNEXT", {0x00, 0x51}},     {"KEY_SIC", {0x00, 0x52}},   {"KEY_SDC", {0x00, 0x53}},
};

// curses numbers the function keys with modifiers on: F13-F24 Shift, F25-F36 Ctrl,
// F37-F48 Ctrl-Shift, F49-F60 Alt, F61-F63 Alt-Shift.
KeyAction function_key(int n) {
  if (n < 1 || n > 63) return {};
  static constexpr std::string_view modifier[] = {"", "Shift-", "Ctrl-", "Ctrl-", "Alt-", "Alt-"};
  const std::string name = std::string(modifier[(n - 1) / 12]) + "F" + std::to_string((n - 1) % 12 + 1);
  return named(name);
}

}  // namespace

KeyAction key_for_typed(char32_t c) {
  if (c == host_stop_character) return {KeyAction::Kind::host_stop, {}};
  switch (c) {
    case 0x0D: return named("Enter");
    case 0x09: return named("Tab");
    case 0x08: case 0x7F: return named("Backspace");
    case 0x1B: return named("Esc");
    case 0x00: return key({0x00, 0x03});  // Ctrl-2 (Ctrl-@, Ctrl-Space)
    case 0x1C: return key({0x1C, 0x2B});  // Ctrl-backslash
    case 0x1E: return key({0x1E, 0x07});  // Ctrl-6 (Ctrl-^)
    case 0x1F: return key({0x1F, 0x0C});  // Ctrl-minus (Ctrl-_)
    default: break;
  }
  if (c >= 0x01 && c <= 0x1A) return key({static_cast<std::uint8_t>(c), letter_scan(static_cast<char>('A' + c - 1))});
  if (c >= 0x20 && c < 0x7F) return key(key_for_character(static_cast<std::uint8_t>(c)));
  if (c >= 0x80) {
    if (const auto byte = unicode_to_cp437(c)) return key(key_for_character(*byte));
  }
  return {};
}

std::optional<BiosKey> key_for_alt(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return BiosKey{0, letter_scan(static_cast<char>(c))};
  if (c >= '1' && c <= '9') return BiosKey{0, static_cast<std::uint8_t>(0x78 + (c - '1'))};
  if (c == '0') return BiosKey{0, 0x81};
  if (c == '-') return BiosKey{0, 0x82};
  if (c == '=') return BiosKey{0, 0x83};
  return std::nullopt;
}

KeyAction key_for_key_name(std::string_view name) {
  if (name.starts_with("KEY_F(") && name.ends_with(")")) {
    const std::string_view digits = name.substr(6, name.size() - 7);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return {};
    return function_key(n);
  }
  for (const auto& k : cursor_keys) {
    if (name == k.curses) return key({0, k.plain});
    // Extended names carry the xterm modifier number: 2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl,
    // 6 Ctrl-Shift, 7 Ctrl-Alt, 8 all three; a bare name is the shifted key.
    if (name.starts_with(k.terminfo)) {
      const std::string_view rest = name.substr(k.terminfo.size());
      if (rest.empty()) return key({0, k.plain});
      if (rest.size() != 1 || rest[0] < '2' || rest[0] > '8') continue;
      const int modifier = rest[0] - '1';  // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
      if (modifier & 4) return key({0, k.ctrl});
      if (modifier & 2) return key({0, k.alt});
      return key({0, k.plain});
    }
  }
  for (const auto& k : other_keys)
    if (name == k.curses) return key(k.key);
  return {};
}

std::vector<KeyAction> decode_inputs(const std::vector<TerminalInput>& inputs) {
  std::vector<KeyAction> out;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const TerminalInput& in = inputs[i];
    if (in.kind == TerminalInput::Kind::resize) continue;
    if (in.kind == TerminalInput::Kind::key) {
      if (KeyAction a = key_for_key_name(in.key_name); a.kind != KeyAction::Kind::none) out.push_back(a);
      continue;
    }
    if (in.character == 0x1B && i + 1 < inputs.size() && inputs[i + 1].kind == TerminalInput::Kind::character) {
      if (const auto alt = key_for_alt(inputs[i + 1].character)) {
        out.push_back(key(*alt));
        ++i;
        continue;
      }
    }
    if (KeyAction a = key_for_typed(in.character); a.kind != KeyAction::Kind::none) out.push_back(a);
  }
  return out;
}

}  // namespace vornake::host
