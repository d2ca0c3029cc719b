// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter where it once broke: a batch file that runs itself through a redirection or
// a pipe (it nests as CALL does and stops at the same limit, leaving no pipe file), the CON
// device read from redirected input and from the keyboard (Ctrl-Z and F6 end the text, each
// line is written once), and COPY with its target among the sources in every place. Each case
// lays out A: and C:, types its keys, runs one command through "/C" and compares the screen,
// both folders and the exit code.
#include <gtest/gtest.h>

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

struct HardCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string keys;  // typed one by one; "\x01" stands for F6
  std::string command;
  Lines screen;
  Lines a_folder;  // what A: holds afterwards
  Lines c_folder;
  int exit_code;
};

void PrintTo(const HardCase& c, std::ostream* os) { *os << c.name; }

std::string dos_lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (const auto l : lines) (s += l) += "\r\n";
  return s;
}

const std::string self_through_nul = dos_lines({"@ECHO OFF", "ECHO x", "-.BAT > NUL"});
const std::string self_through_pipe = dos_lines({"@ECHO OFF", "ECHO x", "ECHO y | -.BAT"});
const std::string self_through_if = dos_lines({"@ECHO OFF", "ECHO x", "IF 1==1 -.BAT >> C:\\LOG.TXT"});
const std::string self_through_command = dos_lines({"@ECHO OFF", "ECHO x", "ECHO y | COMMAND /C -.BAT"});
const std::string no_memory = "Nicht gen\x81" "gend Speicher";

// The screen holds 25 rows, the last of them the cursor's: the last 24 of many lines.
Lines last_rows(Lines lines) {
  if (lines.size() > 24) lines.erase(lines.begin(), lines.end() - 24);
  return lines;
}
std::string x_lines(int count) {
  std::string x;
  for (int i = 0; i < count; ++i) x += "x\r\n";
  return x;
}
Lines repeated(const std::string& line, std::size_t times) { return Lines(times, line); }
Lines then(Lines lines, const std::string& last) {
  lines.push_back(last);
  return lines;
}

const HardCase cases[] = {
    // The top level and 32 levels below it run; the 33rd is refused, inside the redirection
    // (where each level's own file gets its lines when its redirection ends). The refusal
    // leaves the error level alone, as DOS's internal commands do.
    {"BatchRunningItselfIntoNul", {{"A/-.BAT", self_through_nul}}, "", "-.BAT", {"x"}, {"-.BAT=" + self_through_nul},
     {}, 0},
    {"BatchRunningItselfAtThePipesEnd", {{"A/-.BAT", self_through_pipe}}, "", "-.BAT",
     last_rows(then(repeated("x", 33), no_memory)), {"-.BAT=" + self_through_pipe}, {}, 0},
    {"BatchRunningItselfFromAnIfIntoAFile", {{"A/-.BAT", self_through_if}}, "", "-.BAT", {"x"},
     {"-.BAT=" + self_through_if}, {"LOG.TXT=" + no_memory + "\r\n" + x_lines(32)},
     0},
    // Here COMMAND takes the levels (it is no batch file at the pipe's end).
    {"BatchRunningItselfThroughCommandAndAPipe", {{"A/-.BAT", self_through_command}}, "", "-.BAT",
     last_rows(then(repeated("x", 33), no_memory)), {"-.BAT=" + self_through_command}, {}, 0},

    // The CON device: lines of redirected input are the text, written once wherever it goes.
    {"TypeConFromAFileIntoAFile", {{"A/IN.TXT", "eins\r\nzwei\r\n"}}, "", "TYPE CON < IN.TXT > C:\\OUT.TXT", {},
     {"IN.TXT=eins\r\nzwei\r\n"}, {"OUT.TXT=eins\r\nzwei\r\n"}, 0},
    {"TypeConFromAFileOnTheScreen", {{"A/IN.TXT", "eins\nzwei\x1A" "drei"}}, "", "TYPE CON < IN.TXT", {"eins", "zwei"},
     {"IN.TXT=eins\nzwei\x1A" "drei"}, {}, 0},
    {"TypeConStagesOfAPipe", {{"A/IN.TXT", "eins\r\nzwei\r\n"}}, "",
     "TYPE IN.TXT | TYPE CON | TYPE CON | TYPE CON > C:\\OUT.TXT", {}, {"IN.TXT=eins\r\nzwei\r\n"},
     {"OUT.TXT=eins\r\nzwei\r\n"}, 0},
    {"CopyConFromAPipe", {}, "", "ECHO hallo | COPY CON C:\\NEU.TXT", {"        1 Datei(en) kopiert"}, {},
     {"NEU.TXT=hallo \r\n"}, 0},  // ECHO keeps the blank before "|"
    // From the keyboard the keys are shown on the screen, also when the output goes to a file.
    {"TypeConTypedIntoAFileEndsAtCtrlZ", {}, "eins\rzwei\r\x1A\r", "TYPE CON > C:\\OUT.TXT", {"eins", "zwei", "^Z"}, {},
     {"OUT.TXT=eins\r\nzwei\r\n"}, 0},
    // TYPE CON writes each line when it is ended: on the screen it stands under its echo.
    {"TypeConTypedOnTheScreenLineByLine", {}, "eins\rzwei\r\x01\r", "TYPE CON", {"eins", "eins", "zwei", "zwei", "^Z"},
     {}, {}, 0},
    {"CopyConEndsAtF6", {}, "hallo\r\x01\r", "COPY CON C:\\NEU.TXT", {"hallo", "^Z", "        1 Datei(en) kopiert"}, {},
     {"NEU.TXT=hallo\r\n"}, 0},
    {"CopyConDropsWhatFollowsCtrlZOnItsLine", {}, "ab\x1A" "cd\r", "COPY CON C:\\NEU.TXT",
     {"ab^Zcd", "        1 Datei(en) kopiert"}, {}, {"NEU.TXT=ab"}, 0},
    {"CopyConBackspaceTakesCtrlZBack", {}, "x\x1A\b\ry\x01\r", "COPY CON C:\\NEU.TXT",
     {"x", "y^Z", "        1 Datei(en) kopiert"}, {}, {"NEU.TXT=x\r\ny"}, 0},

    // COPY with its target among the sources: the target's old bytes where it stands. A
    // concatenation is a text copy: the target ends with one end-of-file byte.
    {"CopyTargetLastAmongTheSources", {{"A/X.TXT", "XXXX"}, {"A/Y.TXT", "YY"}}, "", "COPY Y.TXT+X.TXT X.TXT",
     {"A:\\Y.TXT", "A:\\X.TXT", "        1 Datei(en) kopiert"}, {"X.TXT=YYXXXX\x1A", "Y.TXT=YY"}, {}, 0},
    {"CopyTargetFirstAmongTheSources", {{"A/X.TXT", "XXXX"}, {"A/Y.TXT", "YY"}}, "", "COPY X.TXT + Y.TXT X.TXT",
     {"A:\\X.TXT", "A:\\Y.TXT", "        1 Datei(en) kopiert"}, {"X.TXT=XXXXYY\x1A", "Y.TXT=YY"}, {}, 0},
    {"CopyTargetInTheMiddle", {{"A/X.TXT", "XXXX"}, {"A/Y.TXT", "YY"}, {"A/Z.TXT", "Z"}}, "",
     "COPY Y.TXT+X.TXT+Z.TXT X.TXT", {"A:\\Y.TXT", "A:\\X.TXT", "A:\\Z.TXT", "        1 Datei(en) kopiert"},
     {"X.TXT=YYXXXXZ\x1A", "Y.TXT=YY", "Z.TXT=Z"}, {}, 0},
    {"CopyJoinOntoTheFirstSource", {{"A/X.TXT", "XXXX"}, {"A/Y.TXT", "YY"}}, "", "COPY X.TXT+Y.TXT",
     {"A:\\X.TXT", "A:\\Y.TXT", "        1 Datei(en) kopiert"}, {"X.TXT=XXXXYY\x1A", "Y.TXT=YY"}, {}, 0},
    {"CopyWildcardOntoOneOfItsFiles", {{"A/X.TXT", "XXXX"}, {"A/Y.TXT", "YY"}, {"A/Z.TXT", "Z"}}, "",
     "COPY *.TXT Y.TXT", {"A:\\X.TXT", "A:\\Y.TXT", "A:\\Z.TXT", "        1 Datei(en) kopiert"},
     {"X.TXT=XXXX", "Y.TXT=XXXXYYZ\x1A", "Z.TXT=Z"}, {}, 0},
    {"CopyTheSameSourceTwice", {{"A/X.TXT", "XXXX"}, {"A/Y.TXT", "YY"}}, "", "COPY X.TXT+Y.TXT+X.TXT Y.TXT",
     {"A:\\X.TXT", "A:\\Y.TXT", "A:\\X.TXT", "        1 Datei(en) kopiert"}, {"X.TXT=XXXX", "Y.TXT=XXXXYYXXXX\x1A"}, {},
     0},
    {"CopyOntoItselfAloneIsRefused", {{"A/X.TXT", "XXXX"}}, "", "COPY X.TXT X.TXT",
     {"Datei kann nicht auf sich selbst kopiert werden", "        0 Datei(en) kopiert"}, {"X.TXT=XXXX"}, {}, 1},
};

class HardCases : public testing::TestWithParam<HardCase> {};

TEST_P(HardCases, ScreenFoldersAndExitCode) {
  const HardCase& c = GetParam();
  FolderTree tree("hard");
  tree.add("A/");
  tree.add("C/");
  for (const auto& [path, content] : c.files) tree.add(path, content);
  test::DosTestHost host;
  for (const char k : c.keys) {
    if (k == '\x01')
      host.keys.push_back(0x4000);  // F6: no character, its scan code
    else
      host.type(std::string(1, k));
  }
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  pc::power_on(config, &host);
  const int exit_code = pc::run_command_interpreter(shell_command_tail(c.command));
  EXPECT_EQ(test::screen_lines(), c.screen);
  EXPECT_EQ(tree.listing("A"), c.a_folder);
  EXPECT_EQ(tree.listing("C"), c.c_folder);
  EXPECT_EQ(exit_code, c.exit_code);
  EXPECT_TRUE(host.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Interpreter, HardCases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<HardCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vornake
