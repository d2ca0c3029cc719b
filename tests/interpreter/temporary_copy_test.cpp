// SPDX-License-Identifier: GPL-2.0-or-later
// The temporary file a copy writes first: a stop from outside between two blocks takes it
// away again and leaves the old target, and before the first copy into a folder the
// temporary files of runs that were killed are removed from it, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::FolderTree;
using Lines = std::vector<std::string>;

constexpr unsigned long own_number = 4242, live_number = 77, gone_number = 99;

// Counts the copy's blocks and, when asked, stops the run at one of them as a signal would.
class CopyHost final : public pc::HostPort {
 public:
  void keyboard_idle() override { throw pc::HostStop{99, "no keys here"}; }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint point) override {
    if (point != pc::PacePoint::file_block) return;
    ++blocks;
    if (on_block) on_block();
    if (blocks != stop_at_block) return;
    if (at_stop) at_stop();
    throw pc::HostStop{120, "stopped between blocks"};
  }
  unsigned long process_number() const override { return own_number; }
  bool process_running(unsigned long number) const override { return number == own_number || number == live_number; }

  int blocks = 0;
  int stop_at_block = 0;
  std::function<void()> at_stop;   // what another run does while this one is stopped
  std::function<void()> on_block;  // what another run does while this one copies
};

struct TemporaryCopy : testing::Test {
  FolderTree tree{"temporary"};
  CopyHost host;
  void SetUp() override {
    pc::MachineConfig config;
    config.current_directory = (tree / "A").string();
    config.drives = {"C:" + (tree / "C").string()};
    tree.add("A/KLEIN.DAT", "k");
    tree.add("C/");
    pc::power_on(config, &host);
  }
  int run(std::string_view command) { return pc::run_command_interpreter(shell_command_tail(command)); }
};

TEST_F(TemporaryCopy, AStopBetweenBlocksLeavesTheOldTargetAndNoTemporaryFile) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));  // five blocks of 64 KB
  tree.add("C/GROSS.DAT", "alt");
  host.stop_at_block = 2;
  EXPECT_THROW(run("COPY GROSS.DAT C:\\"), pc::HostStop);
  EXPECT_EQ(host.blocks, 2);
  EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=alt"});
}

TEST_F(TemporaryCopy, AStopBetweenBlocksOfANewFileLeavesNothing) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  host.stop_at_block = 2;
  EXPECT_THROW(run("COPY GROSS.DAT C:\\"), pc::HostStop);
  EXPECT_EQ(host.blocks, 2);
  EXPECT_EQ(tree.listing("C"), Lines{});
}

// Another run finishes a copy to the same name while this one is between two blocks (the
// file is new to both, or replaces an old one); this run is then stopped, or its next write
// fails. Its clean-up takes away its own half-written file and leaves the other run's.
TEST_F(TemporaryCopy, AStoppedCopyLeavesTheFileAnotherRunFinished) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  for (const bool old_target : {false, true}) {
    SCOPED_TRACE(old_target ? "over an old file" : "a new name");
    std::filesystem::remove_all(tree / "C");
    tree.add("C/");
    if (old_target) tree.add("C/GROSS.DAT", "alt");
    host.blocks = 0;
    host.stop_at_block = 2;
    host.at_stop = [&] {
      tree.add("C/.other", "von Lauf 2");
      std::filesystem::rename(tree / "C/.other", tree / "C/GROSS.DAT");
    };
    EXPECT_THROW(run("COPY GROSS.DAT C:\\"), pc::HostStop);
    EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=von Lauf 2"});
  }
}

TEST_F(TemporaryCopy, AWholeCopyGivesTheHostATurnPerBlock) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  EXPECT_EQ(run("COPY GROSS.DAT C:\\"), 0);
  EXPECT_EQ(host.blocks, 5);
  EXPECT_EQ(tree.read("C/GROSS.DAT"), std::string(300000, 'g'));
  EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=" + std::string(300000, 'g')});
}

// A second install onto the same drive makes a folder XCOPY is about to make, after XCOPY
// looked: it is there, which is all XCOPY wanted, and the copy goes on into it.
TEST_F(TemporaryCopy, XcopyTakesAFolderAnotherRunHasJustMade) {
  tree.add("A/SRC/EINS.DAT", "1");
  tree.add("A/SRC/SUB/ZWEI.DAT", "2");
  tree.add("A/SRC/SUB/TIEF/DREI.DAT", "3");
  host.on_block = [&] {
    std::error_code ec;
    std::filesystem::create_directories(tree / "C/DST/SUB/TIEF", ec);
  };
  EXPECT_EQ(run("XCOPY SRC C:\\DST\\ /S"), 0);
  EXPECT_EQ(tree.listing("C"), (Lines{"DST/", "DST/EINS.DAT=1", "DST/SUB/", "DST/SUB/TIEF/", "DST/SUB/TIEF/DREI.DAT=3",
                                      "DST/SUB/ZWEI.DAT=2"}));
}

// One command that reads or writes a huge file, whatever its input and output, gives the host
// a turn per block: a stop from outside ends it there.
TEST_F(TemporaryCopy, OneLongCommandNoticesAStop) {
  std::string big;
  while (big.size() < 300000) big += "\r\n";  // empty lines: COMMAND < F runs nothing
  tree.add("A/GROSS.DAT", big);
  for (const char* command : {"TYPE GROSS.DAT > NUL", "TYPE GROSS.DAT > C:\\OUT.DAT", "TYPE CON < GROSS.DAT",
                              "COMMAND < GROSS.DAT", "TYPE GROSS.DAT | VER", "COPY GROSS.DAT CON > NUL"}) {
    SCOPED_TRACE(command);
    host.blocks = 0;
    host.stop_at_block = 2;
    EXPECT_THROW(run(command), pc::HostStop);
    EXPECT_EQ(host.blocks, 2);
  }
}

TEST_F(TemporaryCopy, OnlyTheTemporaryFilesOfGoneProcessesAreRemoved) {
  const std::string gone = ".vornake-copy-" + std::to_string(gone_number);
  const std::string live = ".vornake-copy-" + std::to_string(live_number);
  struct Case {
    std::string name, content;
    bool removed;
  };
  const Case cases[] = {
      {gone + "-1", "left by a killed run", true},
      {gone + "-12", "another one", true},
      {live + "-3", "a run still copying", false},
      {".vornake-copy-7", "no process in the name", false},
      {gone + "-x", "not a serial", false},
      {gone + "-", "no serial", false},
      {".vornake-copy--5", "no process", false},
      {"vornake-copy-99-1", "no dot", false},
      {".VORNAKE-COPY-99-1", "other case", false},
      {gone + "-4", "-> KLEIN.DAT", false},  // a symbolic link is never ours
      {gone + "-5/", "", false},             // nor is a folder
  };
  for (const Case& c : cases) tree.add("C/" + c.name, c.content);
  tree.add("C/SUB/" + gone + "-1", "in a folder nothing is copied into");

  EXPECT_EQ(run("COPY KLEIN.DAT C:\\"), 0);
  for (const Case& c : cases) {
    std::error_code ec;
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(tree / ("C/" + c.name), ec));
    EXPECT_EQ(there, !c.removed) << c.name;
  }
  EXPECT_EQ(tree.read("C/KLEIN.DAT"), "k");
  EXPECT_EQ(tree.read("C/SUB/" + gone + "-1"), "in a folder nothing is copied into");
}

}  // namespace
}  // namespace vornake
