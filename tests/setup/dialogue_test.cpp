// SPDX-License-Identifier: GPL-2.0-or-later
// The installer's whole dialogue on the headless machine: the text grid and its attributes
// at every prompt, the "N" restart, the "2" exit, extended and lower-case answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "hosts/common/host.h"
#include "services/frame/frame.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "setup/setup.h"
#include "tests/frame/test_support.h"

namespace vornake {
namespace {

using test::TextScreen;

const std::string title_line = "INSTALLATIONS-PROGRAMM F\x9A" "R VORNAKE v.1.0";

// The title block and menu as step 2 and 3 leave them on the screen cleared in attribute 7.
TextScreen menu_screen() {
  TextScreen s = TextScreen::filled(0x07);
  s.paint(3, 20, std::string(40, '_'), 0x0C);
  s.paint(4, 20, title_line, 0x1F);
  s.paint(5, 20, std::string(40, '~'), 0x0C);
  s.paint(8, 32, "Dr\x81" "cken Sie die...", 0x09);
  s.paint(10, 26, "...1, UM DAS SETUP AUSZUF\x9A" "HREN", 0x20);
  s.paint(11, 26, "...2, UM DAS SETUP ABZUBRECHEN", 0x40);
  s.paint(14, 6, std::string(70, '\xF0'), 0x0E);
  return s;
}

TextScreen floppy_prompt(TextScreen s) {
  s.paint(8, 24, "Diskettenlaufwerkbuchstabe eingeben", 0x09);
  s.paint(10, 26, std::string(30, ' '), 0x00);
  s.paint(11, 26, std::string(30, ' '), 0x00);
  return s;
}

TextScreen hard_disk_prompt(TextScreen s, std::string_view floppy) {
  s.paint(10, 26, "Von Diskette " + std::string(floppy) + ":\\VORNAKE", 0x0A);
  s.paint(8, 24, "Festplattenlaufwerkbuchstabe eingeben", 0x09);
  return s;
}

TextScreen confirmation(TextScreen s, std::string_view hard_disk) {
  s.paint(11, 26, "Nach Festplatte " + std::string(hard_disk) + ":\\VORNAKE", 0x0C);
  s.paint(8, 20, "Ist das hierstehende korrekt angegeben ? (J/N)", 0x09);
  return s;
}

// "N": 600 blanks in attribute 0 from row 8, column 1.
TextScreen wiped(TextScreen s) {
  s.paint(8, 1, std::string(600, ' '), 0x00);
  return s;
}

// The disk the hand-off runs "-.BAT" from: a batch file that ends at once, so the screen stays
// as the hand-off cleared it and the interpreter's exit code is 0.
std::string quiet_disk() {
  static const std::string folder = [] {
    const std::string d = testing::TempDir() + "setup_dialogue_disk";
    std::filesystem::create_directories(d);
    std::ofstream(d + "/-.BAT", std::ios::binary) << "@EXIT 0\r\n";
    return d;
  }();
  return folder;
}

// Runs setup on the scripted host; every check compares the screen with what it expects.
struct SetupRun {
  test::ScriptedHost host;
  std::vector<std::string> failures;
  ProgramOutcome outcome;

  SetupRun& expect(const std::string& label, TextScreen expected) {
    host.check([this, label, expected] {
      const TextScreen actual = TextScreen::read();
      if (!(actual == expected)) failures.push_back(label + ":\n" + test::screen_difference(expected, actual));
    });
    return *this;
  }
  SetupRun& go(pc::MachineConfig config = test::machine_with()) {
    if (config.current_directory.empty()) config.current_directory = quiet_disk();
    pc::power_on(config, &host);
    outcome = run_program(setup::requirements, &setup::setup_main);
    return *this;
  }
};

std::string joined(const std::vector<std::string>& failures) {
  std::string s;
  for (const auto& f : failures) s += f;
  return s;
}

TEST(SetupDialogue, WholeRunToTheConfirmedAnswers) {
  SetupRun run;
  const TextScreen menu = menu_screen();
  const TextScreen floppy = floppy_prompt(menu);
  const TextScreen hard = hard_disk_prompt(floppy, "A");
  const TextScreen confirm = confirmation(hard, "C");
  run.expect("menu", menu);
  run.host.type("x3").named("Enter").named("F1").named("Esc");  // swallowed without an echo
  run.expect("menu after other keys", menu);
  run.host.type("1");
  run.expect("floppy prompt", floppy);
  run.host.type("a");  // lower case, shown upper-cased
  run.expect("hard-disk prompt", hard);
  run.host.type("c");
  run.expect("confirmation", confirm);
  run.host.type("xy1").named("Enter");  // swallowed
  run.expect("confirmation after other keys", confirm);
  run.host.type("j");
  run.go();
  EXPECT_EQ(joined(run.failures), "");
  EXPECT_TRUE(run.host.used_up());
  EXPECT_FALSE(run.outcome.host_stop);
  EXPECT_EQ(run.outcome.status, 0);
  // The hand-off clears the screen in the confirmation prompt's attribute: 9 on black.
  const TextScreen cleared = TextScreen::filled(0x09);
  EXPECT_TRUE(TextScreen::read() == cleared) << test::screen_difference(cleared, TextScreen::read());
}

TEST(SetupDialogue, NoWipesTheDialogueAndTheBarAndAsksAgain) {
  SetupRun run;
  const TextScreen first = confirmation(hard_disk_prompt(floppy_prompt(menu_screen()), "A"), "C");
  const TextScreen after_wipe = wiped(first);
  const TextScreen second_floppy = floppy_prompt(after_wipe);
  ASSERT_EQ(second_floppy.at(14, 6), ' ');  // the double bar of row 14 is gone
  run.host.type("1ac");
  run.expect("first confirmation", first);
  run.host.type("n");
  run.expect("floppy prompt after N", second_floppy);
  run.host.check([] { EXPECT_EQ(pc::video_cursor_position(0), 11 << 8 | 0); });  // after row 11's blanks
  run.host.type("b");
  run.expect("hard-disk prompt after N", hard_disk_prompt(second_floppy, "B"));
  run.host.type("d");
  const TextScreen second = confirmation(hard_disk_prompt(second_floppy, "B"), "D");
  run.expect("second confirmation", second);
  run.host.type("N");
  run.expect("floppy prompt after the second N", floppy_prompt(wiped(second)));
  run.host.type("ef");
  run.host.check([] {
    // Row 15 keeps the wipe's attribute 0 in columns 1-40 and the start-up 7 after them.
    const TextScreen s = TextScreen::read();
    EXPECT_EQ(s.at(15, 40) >> 8, 0x00);
    EXPECT_EQ(s.at(15, 41) >> 8, 0x07);
  });
  run.host.type("J");
  run.go();
  EXPECT_EQ(joined(run.failures), "");
  EXPECT_TRUE(run.host.used_up());
  EXPECT_EQ(run.outcome.status, 0);
}

TEST(SetupDialogue, ExtendedKeysAsAnswersShowTheirTwoBytes) {
  SetupRun run;
  const TextScreen floppy = floppy_prompt(menu_screen());
  const TextScreen hard = hard_disk_prompt(floppy, std::string{'\0', ';'});  // F1: 0, 59
  run.host.type("1").named("F1");
  run.expect("hard-disk prompt after F1", hard);
  run.host.named("Up");  // 0, 72
  run.expect("confirmation after cursor up", confirmation(hard, std::string{'\0', 'H'}));
  run.host.type("J");
  run.go();
  EXPECT_EQ(joined(run.failures), "");
  EXPECT_EQ(run.outcome.status, 0);
}

TEST(SetupDialogue, OtherAnswersAreTakenAsTheyAreAndUmlautsUpperCased) {
  SetupRun run;
  const TextScreen floppy = floppy_prompt(menu_screen());
  run.host.type("1").named("Enter");
  const TextScreen hard = hard_disk_prompt(floppy, "\r");
  run.expect("after Enter", hard);
  run.host.type("\x84");  // a umlaut becomes A umlaut
  run.expect("after a umlaut", confirmation(hard, "\x8E"));
  run.host.type("j");
  run.go();
  EXPECT_EQ(joined(run.failures), "");
}

TEST(SetupDialogue, TwoLeavesTheClearedScreen) {
  SetupRun run;
  run.host.type("q2");
  run.go();
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_TRUE(run.host.used_up());
  // Cleared in the attribute of the last set_colour (yellow on black of the bar); the mode never
  // changed, so the end leaves it standing.
  const TextScreen cleared = TextScreen::filled(0x0E);
  EXPECT_TRUE(TextScreen::read() == cleared) << test::screen_difference(cleared, TextScreen::read());
  EXPECT_EQ(pc::video_get_mode(), 3);
  EXPECT_EQ(pc::video_cursor_position(0), 0);
}

TEST(SetupDialogue, RunsTheSameOnAMonochromeCardInMode7) {
  SetupRun run;
  pc::MachineConfig config = test::machine_with();
  config.adapter = pc::Adapter::mda;
  config.start_mode = 7;
  run.expect("menu", menu_screen());
  run.host.type("1ac");
  run.expect("confirmation", confirmation(hard_disk_prompt(floppy_prompt(menu_screen()), "A"), "C"));
  run.host.type("2j");
  run.go(config);
  EXPECT_EQ(joined(run.failures), "");
  EXPECT_EQ(run.outcome.status, 0);
}

// The live string values and the storage in use stay the same over thousands of empty polls
// at every prompt: the polling loops make and release their temporaries at once.
TEST(SetupDialogue, PollingLoopsDoNotGrowTheStringStorage) {
  struct Sample {
    std::size_t values;
    std::uint32_t in_use;
    std::size_t blocks;
    bool operator==(const Sample&) const = default;
  };
  std::vector<std::vector<Sample>> stretches;
  auto watch = [&](test::ScriptedHost& host) {
    host.check([&] { stretches.emplace_back(); });
    host.idle(5000, [&] {
      stretches.back().push_back(
          {string_storage.live_values, string_storage_in_use(), string_storage.block_used.size()});
    });
  };
  SetupRun run;
  watch(run.host);  // menu
  run.host.type("1");
  watch(run.host);  // floppy prompt
  run.host.type("a");
  watch(run.host);  // hard-disk prompt
  run.host.type("c");
  watch(run.host);  // confirmation
  run.host.type("n");
  watch(run.host);  // floppy prompt again
  run.host.type("ac");
  watch(run.host);  // confirmation again
  run.host.type("j");
  run.go();
  ASSERT_EQ(run.outcome.status, 0);
  ASSERT_EQ(stretches.size(), 6u);
  // Values alive while the program waits: key, floppy and hard disk only. The first poll of a
  // drive prompt still sees the key of the previous answer; from the second on it is empty.
  const std::size_t expected_values[] = {0, 0, 1, 2, 2, 2};
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const auto& s = stretches[i];
    ASSERT_EQ(s.size(), 5000u);
    EXPECT_LE(s[1].values, s[0].values) << "stretch " << i;
    EXPECT_EQ(s[1].values, expected_values[i]) << "stretch " << i;
    EXPECT_EQ(s[1].in_use, expected_values[i] * (1 + string_overhead)) << "stretch " << i;
    EXPECT_EQ(s[1].blocks, 1u) << "stretch " << i;
    for (std::size_t k = 2; k < s.size(); ++k) ASSERT_TRUE(s[k] == s[1]) << "stretch " << i << " poll " << k;
  }
}

// Location numbers are fixed per call site: the same failure gives the same line every run.
TEST(SetupDialogue, ErrorLocationsAreStableFromRunToRun) {
  std::vector<std::string> messages;
  for (int i = 0; i < 2; ++i) {
    SetupRun run;
    pc::MachineConfig config = test::machine_with();
    config.memory_kb = 640;
    run.host.check([] {
      // Use up every handle while the menu waits: the next key's string cannot be made.
      static std::vector<ByteString> hog;
      hog.clear();
      for (std::size_t k = string_storage.live_values; k < max_string_values; ++k) hog.push_back(chr(1));
    });
    run.host.type("1");
    run.go(config);
    messages.push_back(run.outcome.message);
    EXPECT_EQ(run.outcome.status, 14);
  }
  EXPECT_EQ(messages[0], "Error 14 at pgm-ctr: 300");
  EXPECT_EQ(messages[1], messages[0]);
}

// Through the program's own entry on the headless host, with the snapshot token of the key
// script: 25 lines of UTF-8 with their trailing blanks.
TEST(SetupDialogue, HeadlessHostKeyScriptWithTextSnapshots) {
  const std::string dir = testing::TempDir();
  const std::string menu_file = dir + "setup_menu.txt", prompt_file = dir + "setup_prompt.txt";
  // The script leaves the program waiting at the floppy prompt until the idle limit ends it.
  std::vector<std::string> args = {"setup", "--display=none", "--idle-limit=100",
                                   "--keys=snap:" + menu_file + " 1 snap:" + prompt_file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const host::ProgramDescription program{"setup", "installer", &setup::requirements, &setup::setup_main};
  const int status = host::run_host(static_cast<int>(argv.size()), argv.data(), program);
  EXPECT_EQ(status, host::exit_script_used_up);

  auto read_file = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string menu = read_file(menu_file);
  std::vector<std::string> lines;
  std::stringstream in(menu);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], std::string(80, ' '));
  EXPECT_EQ(lines[2], std::string(19, ' ') + std::string(40, '_') + std::string(21, ' '));
  EXPECT_EQ(lines[3], std::string(19, ' ') + "INSTALLATIONS-PROGRAMM F\u00DCR VORNAKE v.1.0" + std::string(21, ' '));
  EXPECT_EQ(lines[7], std::string(31, ' ') + "Dr\u00FCcken Sie die..." + std::string(31, ' '));
  std::string bar;
  for (int i = 0; i < 70; ++i) bar += "\u2261";
  EXPECT_EQ(lines[13], std::string(5, ' ') + bar + std::string(5, ' '));
  const std::string prompt = read_file(prompt_file);
  EXPECT_NE(prompt.find("Diskettenlaufwerkbuchstabe eingeben"), std::string::npos);
  std::remove(menu_file.c_str());
  std::remove(prompt_file.c_str());
}

}  // namespace
}  // namespace vornake
