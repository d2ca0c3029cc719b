// SPDX-License-Identifier: GPL-2.0-or-later
// The file between the commands of a pipeline lies in the host's temporary folder, on no
// drive, and has no name while it is used: a read-only current drive takes pipes, and a run
// that is killed in the middle of one leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;
using test::FolderTree;
using Lines = std::vector<std::string>;

// TMPDIR for the lifetime of the guard.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const fs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// At every block written or read it notes what the folders hold.
class LookingHost final : public pc::HostPort {
 public:
  explicit LookingHost(const FolderTree& tree) : tree_(tree) {}
  void keyboard_idle() override { throw pc::HostStop{99, "no keys here"}; }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint point) override {
    if (point != pc::PacePoint::file_block) return;
    ++blocks;
    for (const char* folder : {"tmp", "A"})
      for (const std::string& entry : tree_.listing(folder))
        if (entry.rfind("GROSS.DAT=", 0) != 0) seen.push_back(std::string(folder) + "/" + entry);
  }
  unsigned long process_number() const override { return 4242; }

  int blocks = 0;
  Lines seen;  // anything but the source

 private:
  const FolderTree& tree_;
};

std::string text_lines(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += "0123456789\r\n";
  return s;
}

struct PipeFile : testing::Test {
  FolderTree tree{"pipe"};
  LookingHost host{tree};
  std::optional<TemporaryFolder> temporary;
  void SetUp() override {
    tree.add("A/");
    tree.add("C/");
    tree.add("tmp/");
    temporary.emplace(tree / "tmp");
    pc::MachineConfig config;
    config.current_directory = (tree / "A").string();
    config.drives = {"C:" + (tree / "C").string()};
    pc::power_on(config, &host);
  }
  void TearDown() override { pc::power_on(pc::MachineConfig{}, nullptr); }
  int run(std::string_view command) { return pc::run_command_interpreter(shell_command_tail(command)); }
};

TEST_F(PipeFile, HasNoNameWhileItIsWrittenAndRead) {
  const std::string text = text_lines(300000);
  tree.add("A/GROSS.DAT", text);
  EXPECT_EQ(run("TYPE GROSS.DAT | TYPE CON | TYPE CON > C:\\OUT.DAT"), 0);
  EXPECT_GT(host.blocks, 10);
  EXPECT_EQ(host.seen, Lines{});
  EXPECT_EQ(tree.read("C/OUT.DAT"), text);
  EXPECT_EQ(tree.listing("tmp"), Lines{});
}

TEST_F(PipeFile, AReadOnlyCurrentDriveTakesPipes) {
  ::chmod((tree / "A").c_str(), 0555);
  EXPECT_EQ(run("ECHO x| TYPE CON > C:\\OUT.TXT"), 0);
  ::chmod((tree / "A").c_str(), 0755);
  EXPECT_EQ(tree.listing("C"), Lines{"OUT.TXT=x\r\n"});
  EXPECT_EQ(tree.listing("A"), Lines{});
}

TEST_F(PipeFile, NoTemporaryFolderNoPipe) {
  temporary.emplace(tree / "nowhere");
  EXPECT_EQ(run("ECHO x| TYPE CON > C:\\OUT.TXT"), 0);
  EXPECT_EQ(test::screen_lines(), Lines{"Fehler beim Anlegen der Zwischendatei f\x81r die Pipe"});
  EXPECT_EQ(tree.listing("C"), Lines{});
}

}  // namespace
}  // namespace vornake
