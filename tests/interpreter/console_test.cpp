// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter on the modelled keyboard and screen: the interactive prompt with line
// editing, PAUSE, the question of DEL *.*, and output that goes on from the cursor.
#include <gtest/gtest.h>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::DosTestHost;
using test::FolderTree;
using Lines = std::vector<std::string>;

pc::MachineConfig drives(const FolderTree& tree) {
  tree.add("A/");
  tree.add("C/");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  return config;
}

TEST(InterpreterConsole, InteractiveUntilExitWithLineEditing) {
  FolderTree tree("console");
  DosTestHost host;
  host.type("ecx\bho hallo\r").type("\r").type("xyz\x1b" "cd\r").type("exit 5\r");
  pc::power_on(drives(tree), &host);
  const int code = pc::run_command_interpreter(shell_command_tail(""));
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(host.keys.empty());
  EXPECT_EQ(test::screen_lines(), (Lines{"A>echo hallo", "hallo", "", "A>", "A>xyz\\", "cd", "A:\\", "",
                                         "A>exit 5"}));
}

TEST(InterpreterConsole, ExitWithoutNumberEndsWithTheErrorLevel) {
  FolderTree tree("console");
  DosTestHost host;
  host.type("copy fehlt nul\rexit\r");  // a failed COPY leaves error level 1
  pc::power_on(drives(tree), &host);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("")), 1);
}

TEST(InterpreterConsole, PauseWaitsForOneKey) {
  FolderTree tree("console");
  tree.add("A/P.BAT", "@PAUSE\r\n@ECHO weiter\r\n");
  DosTestHost host;
  host.type("x");
  pc::power_on(drives(tree), &host);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("P")), 0);
  EXPECT_TRUE(host.keys.empty());
  EXPECT_EQ(test::screen_lines(), (Lines{"Weiter mit beliebiger Taste . . .", "weiter"}));
}

TEST(InterpreterConsole, DeletingEveryFileAsksFirst) {
  FolderTree tree("console");
  DosTestHost host;
  host.type("nj");
  pc::power_on(drives(tree), &host);
  tree.add("C/EINS.TXT", "1");
  tree.add("C/ZWEI", "2");
  tree.add("A/D.BAT", "@DEL C:\\*.*\r\n@DIR C:\\ZWEI\r\n@DEL C:\\\r\n");
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("D")), 0);
  const Lines screen = test::screen_lines();
  ASSERT_GE(screen.size(), 4u);
  EXPECT_EQ(screen[0], "Alle Dateien im Verzeichnis werden gel\x94" "scht!");
  EXPECT_EQ(screen[1], "Sind Sie sicher (J/N)?n");
  EXPECT_EQ(screen.at(screen.size() - 2), "Alle Dateien im Verzeichnis werden gel\x94" "scht!");
  EXPECT_EQ(screen.back(), "Sind Sie sicher (J/N)?j");
  EXPECT_EQ(tree.listing("C"), Lines{});
}

TEST(InterpreterConsole, OutputGoesOnFromTheCursorInTheCellsAttributes) {
  FolderTree tree("console");
  pc::power_on(drives(tree), nullptr);
  pc::video_scroll_up(0, 0x1E, 0, 0, 24, 79);
  pc::video_set_cursor_position(0, 9, 4);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("ECHO hallo")), 0);
  const Lines screen = test::screen_lines();
  ASSERT_EQ(screen.size(), 10u);
  EXPECT_EQ(screen[9], "    hallo");
  EXPECT_EQ(pc::text_read_cell(0, 9, 4), 'h' | 0x1E << 8);
  EXPECT_EQ(pc::video_cursor_position(0), 10 << 8);
}

TEST(InterpreterConsole, TheLastRowScrollsUp) {
  FolderTree tree("console");
  pc::power_on(drives(tree), nullptr);
  pc::video_set_cursor_position(0, 0, 0);
  pc::video_write_char('o', 0x07, 0, 1);
  pc::video_set_cursor_position(0, 24, 0);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("ECHO unten")), 0);
  const Lines screen = test::screen_lines();
  ASSERT_EQ(screen.size(), 24u);
  EXPECT_EQ(screen[23], "unten");
  EXPECT_EQ(screen[0], "");  // the top row went off the screen
  EXPECT_EQ(pc::video_cursor_position(0), 24 << 8);
}

}  // namespace
}  // namespace vornake
