// SPDX-License-Identifier: GPL-2.0-or-later
// DOS keeps a folder's path below the drive's root to 63 characters: MD makes no folder and CD
// goes into none whose path is longer. A batch file that goes on making and entering folders
// (MD X, CD X, a thousand times) therefore stops going deeper at that limit and runs to its
// end; how long it takes is measured in bench/ (BM_DeepFolderChain).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::FolderTree;
using Lines = std::vector<std::string>;

const std::string cannot_make = "Verzeichnis kann nicht erstellt werden";
const std::string invalid_directory = "Ung\x81" "ltiges Verzeichnis";

// "X\X\...\X" with `levels` names.
std::string chain(int levels, const std::string& name = "X") {
  std::string s;
  for (int i = 0; i < levels; ++i) s += (i ? "\\" : "") + name;
  return s;
}

struct LimitCase {
  std::string name;
  std::string host_folder;  // made on the host beforehand, below A
  std::string command;
  Lines screen;
  int exit_code;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Six names of eight characters: 53 characters; with a name of nine after it, 63.
const std::string six = chain(6, "ABCDEFGH");
const LimitCase cases[] = {
    {"MdOfSixtyThreeCharacters", six, "MD \\" + six + "\\ABCDEFG.H", {}, 0},
    {"MdOfSixtyFourCharacters", six, "MD \\" + six + "\\ABCDEFG.HI", {cannot_make}, 0},
    {"MdRelativePastTheLimit", six, "MD " + six + "\\ABCDEFG.HI", {cannot_make}, 0},
    {"CdToSixtyThreeCharacters", six + "\\ABCDEFG.H", "CD " + six + "\\ABCDEFG.H", {}, 0},
    // A folder deeper than DOS could make (the host made it) is no current directory.
    {"CdToSixtyFourCharacters", six + "\\ABCDEFG.HI", "CD " + six + "\\ABCDEFG.HI", {invalid_directory}, 0},
};

class FolderLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(FolderLimit, ScreenAndExitCode) {
  const LimitCase& c = GetParam();
  FolderTree tree("limit");
  tree.add("A/");
  tree.add("C/");
  std::string host = c.host_folder;
  for (char& ch : host)
    if (ch == '\\') ch = '/';
  tree.add("A/" + host + "/");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail(c.command)), c.exit_code);
  EXPECT_EQ(test::screen_lines(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, FolderLimit, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<LimitCase>& param) { return param.param.name; });

// MD X and CD X a thousand times: 32 levels ("X" and 31 times "\X": 63 characters) are made
// and entered, then every MD and CD is refused, and the batch file runs to its end.
TEST(FolderLimitChain, AThousandLevelsStopAtTheLimit) {
  FolderTree tree("chain");
  tree.add("C/");
  std::string batch = "@ECHO OFF\r\n";
  for (int i = 0; i < 1000; ++i) batch += "MD X\r\nCD X\r\n";
  batch += "CD > C:\\WO.TXT\r\n";
  tree.add("A/-.BAT", batch);
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("-.BAT > C:\\MELDUNG.TXT")), 0);
  EXPECT_EQ(tree.read("C/WO.TXT"), "A:\\" + chain(32) + "\r\n");
  std::string refused;
  for (int i = 32; i < 1000; ++i) refused += cannot_make + "\r\n" + invalid_directory + "\r\n";
  EXPECT_EQ(tree.read("C/MELDUNG.TXT"), refused);
  std::filesystem::path deepest = tree / "A";
  int levels = 0;
  while (std::filesystem::is_directory(deepest / "X")) {
    deepest /= "X";
    ++levels;
  }
  EXPECT_EQ(levels, 32);
}

}  // namespace
}  // namespace vornake
