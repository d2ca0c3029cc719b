// SPDX-License-Identifier: GPL-2.0-or-later
// Test support for the DOS model: a fresh folder tree to stand for the drives, the text
// screen as lines, and a host that types queued keys and records the host programs started.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::test {

// A folder of its own under the test temporary folder (named after the test and the process),
// removed again at the end.
class FolderTree {
 public:
  explicit FolderTree(std::string_view name);
  ~FolderTree();
  FolderTree(const FolderTree&) = delete;
  FolderTree& operator=(const FolderTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }
  // "SUB/" makes a folder, "NAME" a file with `content`; content "-> TARGET" makes a symbolic
  // link to TARGET instead.
  void add(std::string_view relative, std::string_view content = {}) const;
  std::string read(std::string_view relative) const;
  // Everything below `relative` in name order: "SUB/" for a folder, "NAME=content" for a file.
  std::vector<std::string> listing(std::string_view relative) const;

 private:
  std::filesystem::path root_;
};

// The visible text page as lines: trailing blanks of each row and the blank rows at the
// bottom left off.
std::vector<std::string> screen_lines();

// A host for DOS model tests: at every empty keyboard poll it types the next queued key
// (1 ms of machine time passes), and when no key is left it ends the run (status 99).
class DosTestHost : public pc::HostPort {
 public:
  struct Start {
    std::string path;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string directory;
  };
  DosTestHost& type(std::string_view characters);  // ASCII characters and \r, \b, \x1b
  void keyboard_idle() override;
  void wait_until(pc::MachineTime until) override;
  void pace(pc::PacePoint) override {}
  pc::HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) override;

  std::vector<Start> starts;
  pc::HostProgramRun answer{true, 0, {}};   // what every host program start returns
  std::function<void()> on_start;           // runs when a host program starts
  std::deque<std::uint16_t> keys;
};

}  // namespace vornake::test
