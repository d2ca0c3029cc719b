// SPDX-License-Identifier: GPL-2.0-or-later
// The --keys script grammar and its delivery at keyboard polls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

namespace vornake::host {
namespace {

TEST(KeyScript, InstantsBiosWordsAndThePacedClock) {
  const auto tokens = parse_key_script("clock:PACED at:0 bios:1C0D AT:1193182 BIOS:00ff bios:4800 at:103090924800");
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_EQ(tokens[0].kind, KeyToken::Kind::paced_clock);
  EXPECT_EQ(tokens[1].kind, KeyToken::Kind::at);
  EXPECT_EQ(tokens[1].at, 0u);
  EXPECT_EQ(tokens[2].kind, KeyToken::Kind::key);
  EXPECT_EQ(tokens[2].key.character, 0x0D);
  EXPECT_EQ(tokens[2].key.scan, 0x1C);
  EXPECT_EQ(tokens[3].at, pc::timer_input_hz);
  EXPECT_EQ(tokens[4].key.character, 0xFF);
  EXPECT_EQ(tokens[4].key.scan, 0x00);
  EXPECT_EQ(tokens[5].key.character, 0);
  EXPECT_EQ(tokens[5].key.scan, 0x48);
  EXPECT_EQ(tokens[6].at, latest_at);
  EXPECT_TRUE(KeyScript(tokens).paced_clock());
  EXPECT_FALSE(KeyScript(parse_key_script("x wait:5")).paced_clock());
  for (const char* bad : {"at:", "at:x", "at:-1", "at:+1", "at:103090924801", "at:99999999999999999999", "bios:",
                          "bios:1C0", "bios:1C0D0", "bios:1G0D", "bios:-1C0", "clock:", "clock:real", "clock:pacedx"}) {
    try {
      parse_key_script(std::string("a ") + bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

// A script file: # begins a comment only at the start of a token, lines end it, and what is
// left is the same script.
TEST(KeyScript, CommentsRunToTheEndOfTheirLine) {
  struct Case {
    const char* file;
    const char* tokens;  // what is left, blank-separated
  };
  const Case cases[] = {
      {"x q", "x q"},
      {"# a comment\nx\nq\n", "x q"},
      {"x # the key x\r\n  # indented\r\nq", "x q"},
      {"x#y q", "x#y q"},           // # inside a token is part of it
      {"snap:a#b.txt x", "snap:a#b.txt x"},
      {"x\t#tab\nq #", "x q"},
      {"#only", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::istringstream words(strip_key_script_comments(c.file));
    std::string joined, w;
    while (words >> w) joined += (joined.empty() ? "" : " ") + w;
    EXPECT_EQ(joined, c.tokens) << c.file;
  }
  EXPECT_TRUE(names_key_script_file("@keys.txt"));
  EXPECT_FALSE(names_key_script_file("@"));      // the key @ alone
  EXPECT_FALSE(names_key_script_file("@ x"));    // the key @, then x
  EXPECT_FALSE(names_key_script_file("x @y"));
}

TEST(KeyScript, AScriptFileIsARegularFileOfAtMostAMegabyte) {
  const auto dir = std::filesystem::temp_directory_path() / ("vornake_key_file_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "ok.keys") << "\xEF\xBB\xBF# recorded\nat:5 x\n"; }
  EXPECT_EQ(parse_key_script(read_key_script_file((dir / "ok.keys").string())).size(), 2u);
  { std::ofstream(dir / "big.keys") << std::string((1 << 20) + 1, ' '); }
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {{(dir / "missing").string(), "no such file"},
                        {dir.string(), "a folder"},
                        {(dir / "fifo").string(), "not a regular file"},
                        {(dir / "big.keys").string(), "larger than a megabyte"}};
  for (const Case& c : cases) {
    try {
      read_key_script_file(c.path);
      ADD_FAILURE() << c.path;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("--keys @" + c.path + ": " + c.why), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// at:N holds the keys back until N, and a poll that finds nothing meanwhile moves the clock
// no further than N; typed keys come at a poll after the script's.
TEST(KeyScript, AtInstantsAndTypedKeysComeAtPolls) {
  pc::power_on({}, nullptr);
  const pc::MachineTime ms = pc::timer_input_hz / 1000;
  KeyScript script(parse_key_script("at:5000 x at:5000 y wait:1 z"));
  EXPECT_EQ(script.poll_end(4000, ms), 5000u);
  EXPECT_EQ(script.poll_end(3000, ms), 3000 + ms);
  EXPECT_EQ(script.feed(4999), KeyScript::Turn::waiting);
  script.type({'t', 0x14});
  EXPECT_EQ(script.feed(4999), KeyScript::Turn::delivered);  // the typed key while the script waits
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 't');
  EXPECT_EQ(script.feed(5000), KeyScript::Turn::delivered);
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 'x');
  script.type({'u', 0x16});
  EXPECT_EQ(script.poll_end(5000, ms), 5000 + ms);  // an instant passed holds nothing back
  EXPECT_EQ(script.feed(5000), KeyScript::Turn::delivered);  // the script's key first
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 'y');
  EXPECT_EQ(script.feed(5000), KeyScript::Turn::delivered);
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 'u');
  EXPECT_FALSE(script.exhausted());
  EXPECT_EQ(script.feed(5000), KeyScript::Turn::waiting);
  EXPECT_EQ(script.feed(5000 + ms), KeyScript::Turn::delivered);
  EXPECT_EQ(pc::keyboard_read() & 0xFF, 'z');
  EXPECT_TRUE(script.exhausted());
}

// stop is due at any host turn once the at: before it has come, and holds the script there.
TEST(KeyScript, AStopIsDueFromItsInstantOn) {
  pc::power_on({}, nullptr);
  KeyScript script(parse_key_script("x at:9000 stop y"));
  EXPECT_FALSE(script.stop_due(0));
  EXPECT_EQ(script.feed(100), KeyScript::Turn::delivered);
  EXPECT_FALSE(script.stop_due(8999));
  EXPECT_TRUE(script.stop_due(9000));
  EXPECT_EQ(script.feed(9000), KeyScript::Turn::waiting);  // the stop stays; y never comes
  EXPECT_TRUE(script.stop_due(9001));
  EXPECT_EQ(script.feed(9001), KeyScript::Turn::waiting);
  EXPECT_TRUE(KeyScript(parse_key_script("STOP")).stop_due(0));
  // stop:2: the third host turn at the instant, or any later instant.
  KeyScript counted(parse_key_script("at:500 stop:2"));
  for (const auto& [turn_at, due] : std::vector<std::pair<pc::MachineTime, bool>>{
           {499, false}, {500, false}, {500, false}, {500, true}, {500, true}}) {
    counted.host_turn(turn_at);
    EXPECT_EQ(counted.stop_due(turn_at), due) << turn_at << " after " << counted.turns_before();
  }
  KeyScript later(parse_key_script("at:500 stop:7"));
  later.host_turn(500);
  EXPECT_FALSE(later.stop_due(500));
  later.host_turn(501);
  EXPECT_TRUE(later.stop_due(501));
  for (const char* bad : {"stop:", "stop:x", "stop:-1", "stop:4294967297"})
    EXPECT_THROW(parse_key_script(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace vornake::host
