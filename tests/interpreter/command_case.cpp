// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/interpreter/command_case.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake::test {
namespace fs = std::filesystem;

std::string dos_lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (const auto l : lines) (s += l) += "\r\n";
  return s;
}

namespace {

void set_all_times(const fs::path& root) {
  using namespace std::chrono;
  const auto noon = file_clock::from_sys(sys_seconds{sys_days{year{1992} / April / 6} + hours{12}});
  for (const auto& e : fs::recursive_directory_iterator(root)) fs::last_write_time(e.path(), noon);
  fs::last_write_time(root, noon);
}

}  // namespace

void run_command_case(const CommandCase& c) {
  FolderTree tree("command");
  tree.add("A/");
  tree.add("C/");
  for (const auto& [path, content] : c.files) tree.add(path, content);
  set_all_times(tree.root());
  const char* zone = std::getenv("TZ");
  const std::string saved_zone = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  DosTestHost host;
  host.type(c.keys);
  pc::power_on(config, c.keys.empty() ? nullptr : &host);
  const int exit_code = pc::run_command_interpreter(shell_command_tail(c.command));
  zone ? ::setenv("TZ", saved_zone.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
  // DIR's free bytes are the host's: the line is compared without its number.
  std::vector<std::string> screen = screen_lines();
  for (std::string& l : screen)
    if (l.ends_with(" Byte frei") && l.find_first_not_of(" 0123456789") == l.size() - 9) l = "# Byte frei";
  EXPECT_EQ(screen, c.screen);
  EXPECT_EQ(tree.listing("C"), c.c_folder);
  EXPECT_EQ(exit_code, c.exit_code);
  EXPECT_TRUE(host.keys.empty()) << "keys left over";
}

}  // namespace vornake::test
