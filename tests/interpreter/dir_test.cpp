// SPDX-License-Identifier: GPL-2.0-or-later
// DIR's layout and switches as DOS 5 documents them: /B bare names, /W wide, /O order, /A
// attributes, /S the folders below, /L lower case, /P a pause after each screenful, DIRCMD's
// switches, and the footer with the count of files and their bytes, then the free bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/command_case.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::CommandCase;
using test::dos_lines;

const std::vector<std::pair<std::string, std::string>> folder = {
    {"A/EINS.TXT", "1"}, {"A/ZWEI.DAT", "22"}, {"A/DREI.TXT", "333"}, {"A/SUB/VIER.TXT", "4444"}};
const std::string head_line = " Datentr" + test::ae + "ger in Laufwerk A hat keine Bezeichnung";
const std::string free_line = "# Byte frei";

class Dir : public testing::TestWithParam<CommandCase> {};
TEST_P(Dir, LayoutAndSwitches) { test::run_command_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Interpreter, Dir,
    testing::Values(
        CommandCase{"Layout", folder, "DIR",
                    {"", head_line, " Verzeichnis von A:\\", "", "DREI     TXT         3 06.04.92  12:00",
                     "EINS     TXT         1 06.04.92  12:00", "SUB          <DIR>     06.04.92  12:00",
                     "ZWEI     DAT         2 06.04.92  12:00", "        4 Datei(en)           6 Byte", free_line}},
        // /B: the names alone, folders too but not "." and ".."; into a file they make a list.
        CommandCase{"Bare", folder, "DIR SUB /B", {"VIER.TXT"}},
        CommandCase{"BareIntoAFile", folder, "DIR /B > C:\\LISTE.TXT", {},
                    {"LISTE.TXT=" + dos_lines({"DREI.TXT", "EINS.TXT", "SUB", "ZWEI.DAT"})}},
        CommandCase{"Wide", folder, "DIR SUB /W",
                    {"", head_line, " Verzeichnis von A:\\SUB", "", "[.]             [..]            VIER.TXT",
                     "        3 Datei(en)           4 Byte", free_line}},
        // /O: N name, E extension, S size, D date, G folders first, "-" the other way round;
        // /O alone is /OGN.
        CommandCase{"OrderBySizeLargestFirst", folder, "DIR *.* /B /O-S", {"DREI.TXT", "ZWEI.DAT", "EINS.TXT", "SUB"}},
        CommandCase{"OrderByExtensionThenName", folder, "DIR /B /OEN", {"SUB", "ZWEI.DAT", "DREI.TXT", "EINS.TXT"}},
        CommandCase{"OrderFoldersFirst", folder, "DIR /B /O", {"SUB", "DREI.TXT", "EINS.TXT", "ZWEI.DAT"}},
        // /A: D folders, R read-only, H hidden, S system, A archive; "-" for those without.
        CommandCase{"FoldersOnly", folder, "DIR /B /AD", {"SUB"}},
        CommandCase{"FilesOnly", folder, "DIR /B /A-D", {"DREI.TXT", "EINS.TXT", "ZWEI.DAT"}},
        CommandCase{"NoHiddenFiles", folder, "DIR /AH", {"", head_line, " Verzeichnis von A:\\", "", "Datei nicht gefunden"}},
        CommandCase{"LowerCase", folder, "DIR *.TXT /B /L", {"drei.txt", "eins.txt"}},
        // /S: every folder below with what matches in it, then the total.
        CommandCase{"FoldersBelow", folder, "DIR *.TXT /S",
                    {"", head_line, " Verzeichnis von A:\\", "", "DREI     TXT         3 06.04.92  12:00",
                     "EINS     TXT         1 06.04.92  12:00", "        2 Datei(en)           4 Byte", "",
                     " Verzeichnis von A:\\SUB", "", "VIER     TXT         4 06.04.92  12:00",
                     "        1 Datei(en)           4 Byte", "", "Anzahl der angezeigten Dateien:",
                     "        3 Datei(en)           8 Byte", free_line}},
        CommandCase{"FoldersBelowBare", folder, "DIR *.TXT /S /B", {"A:\\DREI.TXT", "A:\\EINS.TXT", "A:\\SUB\\VIER.TXT"}},
        // DIRCMD gives switches first; the command line takes one back with "/-".
        CommandCase{"Dircmd",
                    folder, "", {"A>set dircmd=/b /o-n", "", "A>dir sub\\*.txt", "VIER.TXT", "", "A>dir sub /-b /-o /w",
                                 "", head_line, " Verzeichnis von A:\\SUB", "", "[.]             [..]            VIER.TXT",
                                 "        3 Datei(en)           4 Byte", free_line, "", "A>exit"},
                    {}, 0, "set dircmd=/b /o-n\rdir sub\\*.txt\rdir sub /-b /-o /w\rexit\r"},
        CommandCase{"UnknownSwitch", folder, "DIR /X", {"Ung" + test::ue + "ltiger Schalter - /X"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

// /P: after 23 lines DIR waits for a key ("Weiter mit beliebiger Taste"), then says where it
// goes on.
TEST(DirPause, AfterEachScreenful) {
  std::vector<std::pair<std::string, std::string>> many;
  std::vector<std::string> names;
  for (int i = 10; i < 40; ++i) {
    many.emplace_back("A/F" + std::to_string(i) + ".TXT", "");
    names.push_back("F" + std::to_string(i) + ".TXT");
  }
  std::vector<std::string> expected(names.begin(), names.begin() + 23);
  expected.push_back("Weiter mit beliebiger Taste . . . ");
  expected.push_back("(Fortsetzung von A:\\)");
  expected.insert(expected.end(), names.begin() + 23, names.end());
  std::string file = "LISTE.TXT=";
  for (const std::string& l : expected) file += l + "\r\n";
  test::run_command_case(CommandCase{"Pause", many, "DIR /B /P > C:\\LISTE.TXT", {}, {file}, 0, " "});
}

// /OD orders by the time of writing (oldest first, /O-D newest first); /AR shows the files
// that cannot be written (on the host: no write permission for the owner).
TEST(DirOrderAndAttributes, ByDateAndReadOnly) {
  namespace fs = std::filesystem;
  test::FolderTree tree("dir_dates");
  tree.add("A/NEU.TXT", "n");
  tree.add("A/ALT.TXT", "a");
  tree.add("A/MITTE.TXT", "m");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(tree / "A/ALT.TXT", now - std::chrono::hours(48));
  fs::last_write_time(tree / "A/MITTE.TXT", now - std::chrono::hours(24));
  fs::last_write_time(tree / "A/NEU.TXT", now);
  fs::permissions(tree / "A/MITTE.TXT", fs::perms::owner_write, fs::perm_options::remove);
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  pc::power_on(config, nullptr);
  pc::run_command_interpreter(shell_command_tail("DIR /B /OD"));
  EXPECT_EQ(test::screen_lines(), (std::vector<std::string>{"ALT.TXT", "MITTE.TXT", "NEU.TXT"}));
  pc::power_on(config, nullptr);
  pc::run_command_interpreter(shell_command_tail("DIR /B /O-D"));
  EXPECT_EQ(test::screen_lines(), (std::vector<std::string>{"NEU.TXT", "MITTE.TXT", "ALT.TXT"}));
  pc::power_on(config, nullptr);
  pc::run_command_interpreter(shell_command_tail("DIR /B /AR"));
  EXPECT_EQ(test::screen_lines(), (std::vector<std::string>{"MITTE.TXT"}));
  fs::permissions(tree / "A/MITTE.TXT", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace vornake
