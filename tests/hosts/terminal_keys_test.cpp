// SPDX-License-Identifier: GPL-2.0-or-later
#if VORNAKE_TERMINAL_HOST
#include <gtest/gtest.h>

#include "hosts/terminal/terminal_keys.h"

namespace vornake::host {
namespace {

std::pair<int, int> codes(const KeyAction& a) {
  EXPECT_EQ(a.kind, KeyAction::Kind::key);
  return {a.key.character, a.key.scan};
}

TEST(TerminalKeys, TypedCharacters) {
  struct Case {
    char32_t typed;
    int character, scan;
  } cases[] = {
      {U'a', 'a', 0x1E},   {U'A', 'A', 0x1E},   {U'1', '1', 0x02},   {U'j', 'j', 0x24},   {U' ', ' ', 0x39},
      {U'\\', '\\', 0x2B}, {U'ä', 0x84, 0x28},  {U'Ä', 0x8E, 0x28},  {U'ö', 0x94, 0x27},  {U'Ü', 0x9A, 0x1A},
      {U'ß', 0xE1, 0x0C},  {U'é', 0x82, 0x00},  {0x0D, 13, 0x1C},    {0x09, 9, 0x0F},     {0x7F, 8, 0x0E},
      {0x08, 8, 0x0E},     {0x1B, 27, 0x01},    {0x03, 3, 0x2E},     {0x1A, 26, 0x2C},    {0x01, 1, 0x1E},
      {0x00, 0, 0x03},     {0x1C, 0x1C, 0x2B},
  };
  for (const auto& c : cases)
    EXPECT_EQ(codes(key_for_typed(c.typed)), std::make_pair(c.character, c.scan)) << static_cast<unsigned>(c.typed);
}

TEST(TerminalKeys, HostStopAndCharactersWithoutKey) {
  EXPECT_EQ(key_for_typed(host_stop_character).kind, KeyAction::Kind::host_stop);
  EXPECT_EQ(key_for_typed(U'€').kind, KeyAction::Kind::none);  // not in code page 437
  EXPECT_EQ(key_for_typed(U'\u4E00').kind, KeyAction::Kind::none);
}

TEST(TerminalKeys, NamedKeys) {
  struct Case {
    const char* name;
    int scan;
  } cases[] = {
      {"KEY_F(1)", 0x3B},  {"KEY_F(10)", 0x44}, {"KEY_F(11)", 0x85}, {"KEY_F(12)", 0x86}, {"KEY_F(13)", 0x54},
      {"KEY_F(25)", 0x5E}, {"KEY_F(49)", 0x68}, {"KEY_F(60)", 0x8C}, {"KEY_UP", 0x48},    {"KEY_DOWN", 0x50},
      {"KEY_LEFT", 0x4B},  {"KEY_RIGHT", 0x4D}, {"KEY_HOME", 0x47},  {"KEY_END", 0x4F},   {"KEY_PPAGE", 0x49},
      {"KEY_NPAGE", 0x51}, {"KEY_IC", 0x52},    {"KEY_DC", 0x53},    {"kLFT5", 0x73},     {"kRIT5", 0x74},
      {"kUP5", 0x8D},      {"kHOM5", 0x77},     {"kNXT5", 0x76},     {"kDC3", 0xA3},      {"kUP3", 0x98},
      {"kLFT2", 0x4B},     {"kDN", 0x50},       {"KEY_SR", 0x48},    {"KEY_BTAB", 0x0F},  {"KEY_SDC", 0x53},
      {"KEY_BREAK", 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(codes(key_for_key_name(c.name)), std::make_pair(0, c.scan)) << c.name;
  EXPECT_EQ(codes(key_for_key_name("KEY_BACKSPACE")), std::make_pair(8, 0x0E));
  EXPECT_EQ(codes(key_for_key_name("KEY_ENTER")), std::make_pair(13, 0x1C));
  for (const char* unknown : {"KEY_F(0)", "KEY_F(64)", "KEY_F(x)", "KEY_MOUSE", "kLFT9", "kLFTx", ""})
    EXPECT_EQ(key_for_key_name(unknown).kind, KeyAction::Kind::none) << unknown;
}

TEST(TerminalKeys, EscFollowedByALetterIsAlt) {
  using In = TerminalInput;
  const std::vector<In> inputs = {
      {In::Kind::character, 0x1B, {}}, {In::Kind::character, U'x', {}},     // Alt-X
      {In::Kind::character, 0x1B, {}}, {In::Kind::character, U'1', {}},     // Alt-1
      {In::Kind::character, 0x1B, {}}, {In::Kind::key, 0, "KEY_UP"},        // Esc, then Up
      {In::Kind::resize, 0, {}},       {In::Kind::character, 0x1B, {}},     // a lone Esc at the end
  };
  const auto actions = decode_inputs(inputs);
  ASSERT_EQ(actions.size(), 5u);
  EXPECT_EQ(codes(actions[0]), std::make_pair(0, 0x2D));
  EXPECT_EQ(codes(actions[1]), std::make_pair(0, 0x78));
  EXPECT_EQ(codes(actions[2]), std::make_pair(27, 0x01));
  EXPECT_EQ(codes(actions[3]), std::make_pair(0, 0x48));
  EXPECT_EQ(codes(actions[4]), std::make_pair(27, 0x01));
  EXPECT_FALSE(key_for_alt(U'!'));
}

}  // namespace
}  // namespace vornake::host
#endif
