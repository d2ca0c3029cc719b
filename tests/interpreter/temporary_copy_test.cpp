// SPDX-License-Identifier: GPL-2.0-or-later
// Where a copy's bytes go until it is complete: a new file of this run's own beside the target,
// or, for a name that is not there yet and a host that can tell files apart, the target's own
// name. A stop from outside between two blocks, or a write that fails, takes away the file
// this run made and nothing else (neither the old target nor a file another run has put under
// the name meanwhile), and before the first copy into a folder the temporary files of runs
// that were killed are removed from it, and nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"
#include "tests/support/file_size_limit.h"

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
  bool tells_file_identities() const override { return identities; }
  std::optional<pc::FileIdentity> file_identity(std::FILE* open) const override {
    struct stat st {};
    if (!identities || ::fstat(::fileno(open), &st) != 0) return std::nullopt;
    return pc::FileIdentity{st.st_dev, st.st_ino};
  }
  std::optional<pc::FileIdentity> file_identity(const std::string& host_path) const override {
    struct stat st {};
    if (!identities || ::lstat(host_path.c_str(), &st) != 0) return std::nullopt;
    return pc::FileIdentity{st.st_dev, st.st_ino};
  }

  bool identities = false;  // a host that can tell files apart: new names are written in place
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

// Both ways of writing: through a temporary file always (a host that cannot tell files apart,
// or none), and in place for new names.
constexpr bool both_hosts[] = {false, true};
const char* host_kind(bool identities) { return identities ? "host tells file identities" : "no file identities"; }

TEST_F(TemporaryCopy, AStopBetweenBlocksLeavesTheOldTargetAndNoTemporaryFile) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));  // five blocks of 64 KB
  for (const bool identities : both_hosts) {
    SCOPED_TRACE(host_kind(identities));
    host.identities = identities;
    tree.add("C/GROSS.DAT", "alt");
    host.blocks = 0;
    host.stop_at_block = 2;
    EXPECT_THROW(run("COPY GROSS.DAT C:\\"), pc::HostStop);
    EXPECT_EQ(host.blocks, 2);
    EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=alt"});
  }
}

TEST_F(TemporaryCopy, AStopBetweenBlocksOfANewFileLeavesNothing) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  for (const bool identities : both_hosts) {
    SCOPED_TRACE(host_kind(identities));
    host.identities = identities;
    host.blocks = 0;
    host.stop_at_block = 2;
    EXPECT_THROW(run("COPY GROSS.DAT C:\\"), pc::HostStop);
    EXPECT_EQ(host.blocks, 2);
    EXPECT_EQ(tree.listing("C"), Lines{});
  }
}

// While the copy runs, its bytes are under a name of its own, or (a new name on a host that
// tells identities) under the target's name.
TEST_F(TemporaryCopy, ANewNameIsWrittenInPlaceOnlyWhereTheHostTellsIdentities) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  struct Case {
    bool identities, old_target;
    const char* during;  // the names in C: after the first block
  };
  for (const Case& c : {Case{false, false, ".vornake-copy-4242-"}, Case{false, true, ".vornake-copy-4242-"},
                        Case{true, false, "GROSS.DAT"}, Case{true, true, ".vornake-copy-4242-"}}) {
    SCOPED_TRACE(std::string(host_kind(c.identities)) + (c.old_target ? ", over an old file" : ", a new name"));
    std::filesystem::remove_all(tree / "C");
    tree.add("C/");
    if (c.old_target) tree.add("C/GROSS.DAT", "alt");
    host.identities = c.identities;
    host.blocks = 0;
    Lines during;
    host.on_block = [&] {
      if (host.blocks != 1) return;
      for (const auto& e : std::filesystem::directory_iterator(tree / "C"))
        if (e.path().filename() != "GROSS.DAT" || !c.old_target) during.push_back(e.path().filename().string());
    };
    EXPECT_EQ(run("COPY GROSS.DAT C:\\"), 0);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].substr(0, std::string_view(c.during).size()), c.during);
    EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=" + std::string(300000, 'g')});
  }
}

// Another run finishes a copy to the same name while this one is between two blocks (the
// file is new to both, or replaces an old one); this run is then stopped, or its next write
// fails on a full disk. Its clean-up takes away its own half-written file and leaves the
// other run's.
TEST_F(TemporaryCopy, AStoppedOrFailedCopyLeavesTheFileAnotherRunFinished) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  for (const bool identities : both_hosts)
    for (const bool old_target : {false, true})
      for (const bool stopped : {true, false}) {
        SCOPED_TRACE(std::string(host_kind(identities)) + (old_target ? ", over an old file" : ", a new name") +
                     (stopped ? ", stopped" : ", disk full"));
        std::filesystem::remove_all(tree / "C");
        tree.add("C/");
        if (old_target) tree.add("C/GROSS.DAT", "alt");
        host.identities = identities;
        host.blocks = 0;
        host.stop_at_block = stopped ? 1 : 0;
        host.at_stop = nullptr;
        host.on_block = [&] {
          if (host.blocks != 1) return;
          tree.add("C/.other", "von Lauf 2");
          std::filesystem::rename(tree / "C/.other", tree / "C/GROSS.DAT");
        };
        if (stopped) {
          EXPECT_THROW(run("COPY GROSS.DAT C:\\"), pc::HostStop);
        } else {
          test::FileSizeLimit full(65536);  // the first block fits, the second does not
          EXPECT_EQ(run("COPY GROSS.DAT C:\\"), 1);
          const Lines screen = test::screen_lines();
          ASSERT_GE(screen.size(), 2u);
          EXPECT_EQ(Lines(screen.end() - 2, screen.end()), (Lines{"Datentr\x84" "ger voll", "        0 Datei(en) kopiert"}));
        }
        EXPECT_EQ(tree.listing("C"), Lines{"GROSS.DAT=von Lauf 2"});
      }
}

// A write that fails on a full disk leaves nothing of this run's: no short file under the new
// name, no temporary file.
TEST_F(TemporaryCopy, AFailedWriteOfANewFileLeavesNothing) {
  tree.add("A/GROSS.DAT", std::string(300000, 'g'));
  tree.add("A/SRC/GROSS.DAT", std::string(300000, 'g'));
  for (const bool identities : both_hosts)
    for (const char* command : {"COPY GROSS.DAT C:\\", "XCOPY SRC C:\\DST\\"}) {
      SCOPED_TRACE(std::string(host_kind(identities)) + ", " + command);
      std::filesystem::remove_all(tree / "C");
      tree.add("C/");
      host.identities = identities;
      test::FileSizeLimit full(65536);
      EXPECT_NE(run(command), 0);
      const Lines screen = test::screen_lines();
      ASSERT_GE(screen.size(), 2u);
      EXPECT_EQ(screen.end()[-2], "Datentr\x84" "ger voll");
      const Lines left = tree.listing("C");
      EXPECT_TRUE(left.empty() || left == Lines{"DST/"}) << testing::PrintToString(left);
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
