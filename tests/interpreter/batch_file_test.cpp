// SPDX-License-Identifier: GPL-2.0-or-later
// A batch file is read line by line from its file as it runs, at a byte offset, as DOS reads
// it: a label it appends to itself is found, a new content goes on from the same offset (in the
// middle of a line, if that is where the offset falls), a deleted batch file ends with DOS's
// message, and lines of any length or number cost no more than a block of memory.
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

struct FileCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // below A
  std::string command;
  Lines screen;
  int exit_code;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

std::string dos_lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (const auto l : lines) (s += l) += "\r\n";
  return s;
}

// 5,000 labels, more than GOTO indexes: it searches the file from its start instead.
std::string many_labels() {
  std::string s = dos_lines({"@ECHO OFF", "GOTO L4999"});
  for (int i = 0; i < 5000; ++i) s += dos_lines({":L" + std::to_string(i), "ECHO " + std::to_string(i), "EXIT"});
  return s;
}

const FileCase cases[] = {
    {"ALabelAppendedToItselfIsFound",
     {{"SELF.BAT", dos_lines({"@ECHO OFF", "ECHO :NEU>> SELF.BAT", "ECHO ECHO gefunden>> SELF.BAT", "GOTO NEU"})}},
     "SELF",
     {"gefunden"},
     0},
    {"ALabelAppendedByCopyIsFound",
     {{"SELF.BAT", dos_lines({"@ECHO OFF", "COPY SELF.BAT+TEIL.TXT > NUL", "GOTO WEITER"})},
      {"TEIL.TXT", dos_lines({":WEITER", "ECHO angeh\x84ngt"})}},
     "SELF",
     {"angeh\x84ngt"},
     0},
    // The first two lines are 40 bytes; the new file has other lines there, and goes on at 40.
    {"ARewrittenFileGoesOnAtTheSameOffset",
     {{"SELF.BAT", dos_lines({"@ECHO OFF", "COPY NEU.TXT SELF.BAT > NUL", "ECHO alt"})},
      {"NEU.TXT", dos_lines({"@ECHO OFF", "REM " + std::string(23, 'n'), "ECHO neu"})}},
     "SELF",
     {"neu"},
     0},
    {"TheOffsetMayFallInTheMiddleOfALine",
     {{"SELF.BAT", dos_lines({"@ECHO OFF", "COPY NEU.TXT SELF.BAT > NUL", "ECHO alt"})},
      {"NEU.TXT", "@ECHO OFF\r\nREM " + std::string(25, 'n') + "ECHO mitten\r\n"}},
     "SELF",
     {"mitten"},
     0},
    {"ADeletedBatchFileIsMissing",
     {{"SELF.BAT", dos_lines({"@ECHO OFF", "DEL SELF.BAT", "ECHO nie"})}},
     "SELF",
     {"Stapelverarbeitungsdatei fehlt"},
     0},
    {"AGotoLoopWithWritesInBetween",
     {{"SELF.BAT", dos_lines({"@ECHO OFF", ":L", "ECHO x>> Z.TXT", "TYPE Z.TXT > NUL", "IF EXIST Y.TXT GOTO E",
                              "COPY Z.TXT Y.TXT > NUL", "GOTO L", ":E", "TYPE Z.TXT"})}},
     "SELF",
     {"x", "x"},
     0},
    {"LinesLongerThanABlock",
     {{"LANG.BAT", "@ECHO OFF\r\nREM " + std::string(20000, 'x') + "\r\nECHO " + std::string(9000, 'y') + "\r\n" +
                       std::string(30000, '\n') + "ECHO ende\r\n"}},
     "LANG",
     {std::string(80, 'y'), std::string(127 - 5 - 80, 'y'), "ende"},
     0},
    {"TheEndOfFileByteEndsIt",
     {{"E.BAT", "@ECHO OFF\r\nECHO eins\r\nEC\x1AHO nie\r\nECHO nie\r\n"}},
     "E",
     {"eins", "Befehl oder Dateiname nicht gefunden"},
     0},
    {"AGotoPastTheIndexedLabels", {{"VIEL.BAT", many_labels()}}, "VIEL", {"4999"}, 0},
};

class BatchFileReading : public testing::TestWithParam<FileCase> {};

TEST_P(BatchFileReading, ScreenAndExitCode) {
  const FileCase& c = GetParam();
  FolderTree tree("batchfile");
  tree.add("A/");
  tree.add("C/");
  for (const auto& [path, content] : c.files) tree.add("A/" + path, content);
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail(c.command)), c.exit_code);
  EXPECT_EQ(test::screen_lines(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, BatchFileReading, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<FileCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vornake
