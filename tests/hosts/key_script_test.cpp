// The --keys script grammar and its delivery at keyboard polls.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "hosts/common/key_script.h"
#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"

namespace vornake::host {
namespace {

TEST(KeyScript, TokensGiveBiosCodes) {
  struct Case {
    const char* token;
    std::uint8_t character, scan;
  };
  const Case cases[] = {
      {"a", 'a', 0x1E},     {"A", 'A', 0x1E},       {"1", '1', 0x02},      {"j", 'j', 0x24},
      {"\xC3\xA4", 0x84, 0x28},  // ä in UTF-8 is CP437 84h
      {"Enter", 13, 0x1C},  {"Esc", 27, 0x01},      {"Tab", 9, 0x0F},      {"Backspace", 8, 0x0E},
      {"Space", 32, 0x39},  {"F1", 0, 59},          {"F10", 0, 68},        {"F12", 0, 0x86},
      {"Up", 0, 72},        {"PgDn", 0, 0x51},      {"Del", 0, 0x53},      {"Alt-F1", 0, 104},
      {"Ctrl-A", 1, 0x1E},  {"Ctrl-C", 3, 0x2E},    {"Ctrl-Z", 26, 0x2C},  {"Ctrl-Break", 0, 0},
      {"\\", '\\', 0x2B},   {":", ':', 0x27},
      // Names without regard to case; a single letter stays the character it is.
      {"space", 32, 0x39},  {"ENTER", 13, 0x1C},    {"ctrl-c", 3, 0x2E},   {"ALT-f1", 0, 104},
      {"f12", 0, 0x86},     {"pgup", 0, 0x49},      {"ctrl-break", 0, 0},  {"a", 'a', 0x1E},
  };
  for (const Case& c : cases) {
    const auto tokens = parse_key_script(c.token);
    ASSERT_EQ(tokens.size(), 1u) << c.token;
    EXPECT_EQ(tokens[0].kind, KeyToken::Kind::key) << c.token;
    EXPECT_EQ(tokens[0].key.character, c.character) << c.token;
    EXPECT_EQ(tokens[0].key.scan, c.scan) << c.token;
  }
}

TEST(KeyScript, BadTokensAreRefusedWithTheirName) {
  for (const char* bad : {"wait:", "wait:12x", "snap:", "Enterr", "ab", "F13",
                          // numbers that would overflow or wrap round
                          "F15555555555", "F4294967297", "F18446744073709551617", "Ctrl-F4294967297", "F0", "F01",
                          "wait:15460126010709", "wait:15460126010708", "wait:18446744073709551616", "wait:-1",
                          "wait:+5", "wait:86400001", "snap:x.jpg", "snap:png"}) {
    try {
      parse_key_script(std::string("a ") + bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

TEST(KeyScript, TokensUpToTheNextKeyRunAtOnePollAndWaitsCountMachineTime) {
  pc::power_on({}, nullptr);
  const auto snap = (std::filesystem::temp_directory_path() / ("vornake_key_script_snap_" + std::to_string(::getpid()) + ".txt")).string();
  KeyScript script(parse_key_script("snap:" + snap + " x wait:5 y"));
  EXPECT_EQ(script.feed(pc::machine_now()), KeyScript::Turn::delivered);
  EXPECT_TRUE(std::filesystem::exists(snap));
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 'x');
  const pc::MachineTime start = pc::machine_now();
  EXPECT_EQ(script.feed(start), KeyScript::Turn::waiting);
  EXPECT_EQ(script.feed(start + pc::machine_time_from_ms(4)), KeyScript::Turn::waiting);
  EXPECT_EQ(script.feed(start + pc::machine_time_from_ms(5)), KeyScript::Turn::delivered);
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 'y');
  EXPECT_EQ(script.feed(start + pc::machine_time_from_ms(6)), KeyScript::Turn::exhausted);
  std::filesystem::remove(snap);
}

}  // namespace
}  // namespace vornake::host
