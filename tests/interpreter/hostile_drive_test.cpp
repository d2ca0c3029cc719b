// SPDX-License-Identifier: GPL-2.0-or-later
// What a drive folder may hold that DOS never had: pipes, device nodes, links that loop or
// lead out, trees far deeper than DOS allowed and files far larger. Each is refused or
// skipped with a message, never opened in a way that waits or never ends, and a copy stays
// linear in the tree's size.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "services/platform/dos_files.h"
#include "services/platform/dos_paths.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;
using test::FolderTree;
using Lines = std::vector<std::string>;

const std::string ue = "\x81";  // u umlaut in code page 437

void make_pipe(const FolderTree& tree, const std::string& relative) {
  tree.add(fs::path(relative).parent_path().string() + "/");
  ASSERT_EQ(mkfifo((tree / relative).c_str(), 0644), 0);
}

// A 1 GB file whose first bytes are `start`: a hole, so it takes no room on the disk.
void make_huge(const FolderTree& tree, const std::string& relative, const std::string& start) {
  tree.add(relative, start);
  fs::resize_file(tree / relative, std::uintmax_t{1} << 30);
}

std::string disk_file(const std::string& name) {
  std::ifstream in(fs::path(VORNAKE_SOURCE_DIR) / "disk" / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Three and a bit blocks of the copy's 64 KB, each byte telling its place.
std::string many_blocks() {
  std::string s(3 * 65536 + 17, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

struct HostileCase {
  std::string name;
  std::function<void(const FolderTree&)> lay_out;
  std::string command;
  Lines screen;
  Lines c_folder;
  int exit_code;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase cases[] = {
    {"CopyRefusesAPipe", [](const FolderTree& t) { make_pipe(t, "A/ROHR"); }, "COPY ROHR C:\\",
     {"Zugriff verweigert", "        0 Datei(en) kopiert"}, {}, 1},
    {"TypeRefusesAPipe", [](const FolderTree& t) { make_pipe(t, "A/ROHR"); }, "TYPE ROHR", {"Zugriff verweigert"}, {},
     0},
    {"OutputIsNotRedirectedIntoAPipe", [](const FolderTree& t) { make_pipe(t, "A/ROHR"); }, "ECHO x > ROHR",
     {"Fehler beim Anlegen der Datei"}, {}, 0},
    {"XcopySkipsAPipeAndCopiesTheRest",
     [](const FolderTree& t) {
       t.add("A/SRC/EINS.TXT", "1");
       make_pipe(t, "A/SRC/ROHR");
       t.add("A/SRC/ZWEI.TXT", "2");
     },
     "XCOPY A:\\SRC C:\\DST\\ /S",
     {"Quelldatei(en) werden gelesen...", "", "A:\\SRC\\EINS.TXT", "Zugriff verweigert - A:\\SRC\\ROHR",
      "A:\\SRC\\ZWEI.TXT", "        2 Datei(en) kopiert"},
     {"DST/", "DST/EINS.TXT=1", "DST/ZWEI.TXT=2"},
     0},
    {"TheStockInstallSkipsAPipeAndLeavesNoTemporaryFile",
     [](const FolderTree& t) {
       t.add("A/-.BAT", disk_file("-.BAT"));
       t.add("A/TITEL.DAT", "1");
       t.add("A/VORNAKE/LIESMICH.TXT", "lies");
       make_pipe(t, "A/VORNAKE/ROHR");
     },
     "-.BAT A C",
     {"Installation von VORNAKE nach C:\\VORNAKE ...", "", "Quelldatei(en) werden gelesen...", "",
      "A:\\VORNAKE\\LIESMICH.TXT", "Zugriff verweigert - A:\\VORNAKE\\ROHR", "        1 Datei(en) kopiert",
      "        1 Datei(en) kopiert", "", "VORNAKE wurde nach C:\\VORNAKE installiert."},
     {"VORNAKE/", "VORNAKE/LIESMICH.TXT=lies", "VORNAKE/TITEL.DAT=1"},
     0},
    {"CopyRefusesADeviceNode", [](const FolderTree&) {}, "COPY D:\\ZERO C:\\NULLEN",
     {"Zugriff verweigert", "        0 Datei(en) kopiert"}, {}, 1},
    {"XcopyFollowsNoLinkBackIntoItsTree",
     [](const FolderTree& t) {
       t.add("A/SRC/EINS.TXT", "1");
       t.add("A/SRC/L1", "-> .");
       t.add("A/SRC/UNTER/ZWEI.TXT", "2");
       t.add("A/SRC/UNTER/HOCH", "-> ..");
     },
     "XCOPY A:\\SRC C:\\DST\\ /S /E",
     {"Quelldatei(en) werden gelesen...", "", "A:\\SRC\\EINS.TXT",
      "Zyklische Kopie kann nicht ausgef" + ue + "hrt werden - A:\\SRC\\L1", "A:\\SRC\\UNTER\\ZWEI.TXT",
      "Zyklische Kopie kann nicht ausgef" + ue + "hrt werden - A:\\SRC\\UNTER\\HOCH", "        2 Datei(en) kopiert"},
     {"DST/", "DST/EINS.TXT=1", "DST/UNTER/", "DST/UNTER/ZWEI.TXT=2"},
     0},
    {"XcopyFollowsALinkToAnotherFolderOnce",
     [](const FolderTree& t) {
       t.add("A/SRC/ECHT/EINS.TXT", "1");
       t.add("A/SRC/VERWEIS", "-> ECHT");
     },
     "XCOPY A:\\SRC C:\\DST\\ /S",
     {"Quelldatei(en) werden gelesen...", "", "A:\\SRC\\ECHT\\EINS.TXT",
      "Verzeichnis bereits kopiert - A:\\SRC\\VERWEIS", "        1 Datei(en) kopiert"},
     {"DST/", "DST/ECHT/", "DST/ECHT/EINS.TXT=1"},
     0},
    {"XcopyToAPathAboveTheRootNamesTheCause", [](const FolderTree& t) { t.add("A/SRC/EINS.TXT", "1"); },
     "XCOPY A:\\SRC C:\\..\\ESC5 /S /E", {"Ung" + ue + "ltiger Pfad"}, {}, 4},
    {"CopyOfAFileOfSeveralBlocksIsWhole", [](const FolderTree& t) { t.add("A/LANG.DAT", many_blocks()); },
     "COPY LANG.DAT C:\\", {"        1 Datei(en) kopiert"}, {"LANG.DAT=" + many_blocks()}, 0},
    {"TypeOfAHugeFileReadsOnlyUpToTheEndOfFileByte",
     [](const FolderTree& t) { make_huge(t, "A/GROSS.TXT", "Hallo\x1A"); }, "TYPE GROSS.TXT", {"Hallo"}, {}, 0},
};

class HostileDrive : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileDrive, RefusedOrSkippedNeverWaitingOrEndless) {
  const HostileCase& c = GetParam();
  FolderTree tree("hostile");
  tree.add("A/");
  tree.add("C/");
  c.lay_out(tree);
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string(), "D:/dev"};
  pc::power_on(config, nullptr);
  const int exit_code = pc::run_command_interpreter(shell_command_tail(c.command));
  EXPECT_EQ(test::screen_lines(), c.screen);
  EXPECT_EQ(tree.listing("C"), c.c_folder);
  EXPECT_FALSE(fs::exists(tree / "ESC5"));
  EXPECT_EQ(exit_code, c.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, HostileDrive, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

// A chain of 500 folders, one file in each, far deeper than DOS's 64-character paths: every
// file arrives (the walk looks at each folder once, however deep it lies).
TEST(HostileDriveTree, XcopyOfADeepTreeCopiesEveryLevel) {
  FolderTree tree("deep");
  constexpr int depth = 500;
  std::string level = "A/SRC/";
  for (int i = 0; i < depth; ++i, level += "T/") tree.add(level + "F.DAT", std::to_string(i));
  tree.add("C/");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("XCOPY A:\\SRC C:\\DST\\ /S")), 0);
  EXPECT_EQ(test::screen_lines().back(), "      500 Datei(en) kopiert");
  std::string deepest = "C/DST/";
  for (int i = 0; i < depth - 1; ++i) deepest += "T/";
  EXPECT_EQ(tree.read(deepest + "F.DAT"), "499");
}

// DIR shows a link that leads out of the drive only as not accessible: not the size or the
// date of what it leads to.
TEST(HostileDriveDir, ALinkOutOfTheDriveShowsNothingOfItsTarget) {
  FolderTree tree("dirout");
  tree.add("GEHEIM.TXT", "geheim");
  tree.add("A/DRAUSSEN.TXT", "-> ../GEHEIM.TXT");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("DIR DRAUSSEN.TXT")), 0);
  const Lines screen = test::screen_lines();
  ASSERT_GE(screen.size(), 6u);
  EXPECT_EQ(screen[4], "DRAUSSEN TXT  <KEIN ZUGRIFF>");
}

// The DOS open (function 3Dh) of a pipe or a device answers "access denied" at once.
TEST(HostileDriveOpen, APipeOrDeviceIsNotOpened) {
  FolderTree tree("open");
  make_pipe(tree, "A/TITEL.DAT");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"D:/dev"};
  pc::power_on(config, nullptr);
  for (const char* name : {"TITEL.DAT", "D:\\ZERO"}) {
    const pc::DosCall opened = pc::dos_open(name, 0);
    EXPECT_TRUE(opened.carry) << name;
    EXPECT_EQ(opened.ax, 5) << name;
  }
}

// The DOS open's answer for every way a drive's folder can fail to be one, and for the names
// that fail on a drive whose folder is there: a drive that is no folder answers "invalid
// drive" (15) whatever the name, before any fault of the name itself.
TEST(HostileDriveOpen, ADriveThatIsNoFolderAnswersInvalidDriveBeforeTheName) {
  FolderTree tree("drives");
  tree.add("A/TITEL.DAT", "1\r\n");
  tree.add("A/SUB/");
  tree.add("ALS_DATEI", "kein Ordner");
  tree.add("VERWEIS", "-> A");
  tree.add("INS_LEERE", "-> FEHLT");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"E:" + (tree / "FEHLT").string(), "F:" + (tree / "ALS_DATEI").string(),
                   "G:" + (tree / "VERWEIS").string(), "H:" + (tree / "INS_LEERE").string()};
  struct Case {
    const char* name;
    int error;  // 0: the open works
  };
  const Case opens[] = {
      {"TITEL.DAT", 0},       {"titel.dat", 0},      {"A:\\SUB\\..\\TITEL.DAT", 0}, {"FEHLT.DAT", 2},
      {"SUB\\FEHLT.DAT", 2},  {"FEHLT\\TITEL.DAT", 3}, {"..\\TITEL.DAT", 3},          {"*.DAT", 2},
      {"TIT EL.DAT", 2},      {"A:", 5},             {"SUB", 5},                       {"G:TITEL.DAT", 0},
      {"G:\\SUB\\X", 2},      {"E:TITEL.DAT", 15},   {"E:..\\TITEL.DAT", 15},        {"E:*.DAT", 15},
      {"E:TIT EL.DAT", 15},   {"E:", 15},            {"F:TITEL.DAT", 15},              {"F:\\", 15},
      {"H:TITEL.DAT", 15},    {"Q:TITEL.DAT", 15},   {"1:TITEL.DAT", 15},
  };
  for (const bool in_one_command : {false, true}) {
    pc::power_on(config, nullptr);
    for (const Case& c : opens) {
      if (in_one_command) {
        // A second open in the same command finds the drive already looked at.
        const pc::DosListingScope command;
        (void)pc::dos_open(c.name, 0);
        const pc::DosCall opened = pc::dos_open(c.name, 0);
        EXPECT_EQ(opened.carry ? opened.ax : 0, c.error) << c.name << " (in one command)";
        if (!opened.carry) pc::dos_close(opened.ax);
      }
      const pc::DosCall opened = pc::dos_open(c.name, 0);
      EXPECT_EQ(opened.carry ? opened.ax : 0, c.error) << c.name;
      if (!opened.carry) pc::dos_close(opened.ax);
    }
    for (int h = pc::dos_standard_handles; h < pc::dos_handles_per_process; ++h) pc::dos_close(static_cast<std::uint16_t>(h));
  }
}

}  // namespace
}  // namespace vornake
