// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/bios_keys.h"

#include <cctype>
#include <charconv>
#include <string>

#include "hosts/common/option_values.h"

namespace vornake::host {
namespace {

// US keyboard scan codes of the printable ASCII characters 32..126 (shifted symbols share
// their key's code).
std::uint8_t ascii_scan(unsigned char c) {
  static constexpr std::string_view row1 = "1234567890-=", row1s = "!@#$%^&*()_+";
  static constexpr std::string_view row2 = "qwertyuiop[]", row2s = "QWERTYUIOP{}";
  static constexpr std::string_view row3 = "asdfghjkl;'`", row3s = "ASDFGHJKL:\"~";
  static constexpr std::string_view row4 = "zxcvbnm,./", row4s = "ZXCVBNM<>?";
  auto find = [c](std::string_view a, std::string_view b, int first) -> int {
    if (auto i = a.find(static_cast<char>(c)); i != std::string_view::npos) return first + static_cast<int>(i);
    if (auto i = b.find(static_cast<char>(c)); i != std::string_view::npos) return first + static_cast<int>(i);
    return 0;
  };
  if (c == ' ') return 0x39;
  if (c == '\\' || c == '|') return 0x2B;
  if (int s = find(row1, row1s, 0x02)) return static_cast<std::uint8_t>(s);
  if (int s = find(row2, row2s, 0x10)) return static_cast<std::uint8_t>(s);
  if (int s = find(row3, row3s, 0x1E)) return static_cast<std::uint8_t>(s);
  if (int s = find(row4, row4s, 0x2C)) return static_cast<std::uint8_t>(s);
  return 0;
}

// F1..F12 by their number: plain digits without a leading zero, read with their range (a
// long digit string is no key, not a number that wrapped round).
std::optional<int> function_number(std::string_view name) {
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f') || name[1] == '0') return std::nullopt;
  unsigned n = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + 1, end, n);
  if (error != std::errc{} || stop != end || n < 1 || n > 12) return std::nullopt;
  return static_cast<int>(n);
}

bool starts_with_letters(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_letters(text.substr(0, prefix.size()), prefix);
}

// Scan codes of F1..F12 plain, with Shift, Ctrl and Alt.
std::uint8_t function_scan(int n, int modifier) {
  if (n <= 10) {
    static constexpr std::uint8_t base[4] = {0x3B, 0x54, 0x5E, 0x68};
    return static_cast<std::uint8_t>(base[modifier] + n - 1);
  }
  static constexpr std::uint8_t f11[4] = {0x85, 0x87, 0x89, 0x8B};
  return static_cast<std::uint8_t>(f11[modifier] + (n - 11));
}

}  // namespace

std::uint8_t letter_scan(char letter) {
  return ascii_scan(static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(letter))));
}

BiosKey key_for_character(std::uint8_t cp437) {
  switch (cp437) {
    case 0x84: case 0x8E: return {cp437, 0x28};  // ä Ä
    case 0x94: case 0x99: return {cp437, 0x27};  // ö Ö
    case 0x81: case 0x9A: return {cp437, 0x1A};  // ü Ü
    case 0xE1: return {cp437, 0x0C};             // ß
    default: break;
  }
  if (cp437 >= 32 && cp437 < 127) return {cp437, ascii_scan(cp437)};
  return {cp437, 0};
}

std::optional<BiosKey> key_for_name(std::string_view name) {
  struct Named {
    std::string_view name;
    BiosKey key;
  };
  static constexpr Named named[] = {
      {"Enter", {0x0D, 0x1C}}, {"Esc", {0x1B, 0x01}},   {"Tab", {0x09, 0x0F}},  {"Backspace", {0x08, 0x0E}},
      {"Space", {0x20, 0x39}}, {"Up", {0, 0x48}},       {"Down", {0, 0x50}},    {"Left", {0, 0x4B}},
      {"Right", {0, 0x4D}},    {"Home", {0, 0x47}},     {"End", {0, 0x4F}},     {"PgUp", {0, 0x49}},
      {"PgDn", {0, 0x51}},     {"Ins", {0, 0x52}},      {"Del", {0, 0x53}},     {"Ctrl-Break", {0, 0}},
  };
  for (const auto& n : named)
    if (same_letters(n.name, name)) return n.key;
  int modifier = 0;
  std::string_view rest = name;
  if (starts_with_letters(rest, "Shift-")) modifier = 1, rest.remove_prefix(6);
  else if (starts_with_letters(rest, "Ctrl-")) modifier = 2, rest.remove_prefix(5);
  else if (starts_with_letters(rest, "Alt-")) modifier = 3, rest.remove_prefix(4);
  if (auto f = function_number(rest)) return BiosKey{0, function_scan(*f, modifier)};
  if (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    if (modifier == 2) return BiosKey{static_cast<std::uint8_t>(upper - 'A' + 1), letter_scan(upper)};
    if (modifier == 3) return BiosKey{0, letter_scan(upper)};
  }
  return std::nullopt;
}

const char* key_names() {
  return "one character (a, J, 1, \u00e4), Enter Esc Tab Backspace Space F1-F12 Up Down Left Right Home End PgUp "
         "PgDn Ins Del Ctrl-Break, Shift-F1-F12, Ctrl-F1-F12, Alt-F1-F12, Ctrl-A-Z, Alt-A-Z (names without regard "
         "to case)";
}

}  // namespace vornake::host
