// SPDX-License-Identifier: GPL-2.0-or-later
// A copy never loses data: a write that fails on a full disk leaves the old target as it was
// and no half-written file behind. The disk is "full" here through the process's file size
// limit, which makes every write past it fail as a full disk does.
#include <gtest/gtest.h>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"
#include "tests/support/file_size_limit.h"

namespace vornake {
namespace {

using test::FileSizeLimit;
using test::FolderTree;
using Lines = std::vector<std::string>;

struct FullDisk : testing::Test {
  FolderTree tree{"full"};
  void SetUp() override {
    tree.add("A/GROSS.DAT", std::string(300000, 'g'));
    tree.add("C/GROSS.DAT", "alt");
    pc::MachineConfig config;
    config.current_directory = (tree / "A").string();
    config.drives = {"C:" + (tree / "C").string()};
    pc::power_on(config, nullptr);
  }
  int run(std::string_view command) {
    FileSizeLimit limit(65536);
    return pc::run_command_interpreter(shell_command_tail(command));
  }
};

TEST_F(FullDisk, CopyKeepsTheOldTarget) {
  EXPECT_EQ(run("COPY GROSS.DAT C:\\"), 1);
  EXPECT_EQ(test::screen_lines(), (Lines{"Datentr\x84" "ger voll", "        0 Datei(en) kopiert"}));
  EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=alt"});
}

TEST_F(FullDisk, XcopyStopsWithLevel5) {
  EXPECT_EQ(run("XCOPY A:\\ C:\\NEU\\"), 5);
  EXPECT_EQ(test::screen_lines(), (Lines{"Quelldatei(en) werden gelesen...", "", "A:\\GROSS.DAT",
                                         "Datentr\x84" "ger voll", "        0 Datei(en) kopiert"}));
  EXPECT_EQ(tree.listing("C"), (Lines{"GROSS.DAT=alt", "NEU/"}));
}

TEST_F(FullDisk, ASmallFileStillFits) {
  tree.add("A/KLEIN.DAT", "k");
  EXPECT_EQ(run("COPY KLEIN.DAT C:\\"), 0);
  EXPECT_EQ(tree.listing("C"), (Lines{"GROSS.DAT=alt", "KLEIN.DAT=k"}));
}

}  // namespace
}  // namespace vornake
