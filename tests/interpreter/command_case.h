// SPDX-License-Identifier: GPL-2.0-or-later
// One case of the interpreter's command tables: the drives' folders laid out, one command run
// through "/C" (keys typed on the modelled keyboard when a case gives them), then the screen,
// the C: folder and the exit code compared. A: is the folder "A" of the case (the DOS current
// directory), C: the folder "C"; every entry has the time 6 April 1992, 12:00, in UTC. DIR's
// line of free bytes, the host's, is compared as "# Byte frei".
#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornake::test {

struct CommandCase {
  CommandCase(std::string name_, std::vector<std::pair<std::string, std::string>> files_, std::string command_,
              std::vector<std::string> screen_, std::vector<std::string> c_folder_ = {}, int exit_code_ = 0,
              std::string keys_ = {})
      : name(std::move(name_)), files(std::move(files_)), command(std::move(command_)), screen(std::move(screen_)),
        c_folder(std::move(c_folder_)), exit_code(exit_code_), keys(std::move(keys_)) {}
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // as FolderTree::add takes them
  std::string command;
  std::vector<std::string> screen;
  std::vector<std::string> c_folder;  // as FolderTree::listing gives it
  int exit_code = 0;
  std::string keys;  // typed when the interpreter waits for a key
};

inline void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Lines of a DOS text file, each ended with CR LF.
std::string dos_lines(std::initializer_list<std::string_view> lines);

// Runs the case and checks it (with gtest's EXPECT).
void run_command_case(const CommandCase& c);

// Code page 437's umlauts, as the messages hold them.
inline const std::string ue = "\x81", oe = "\x94", ae = "\x84";

}  // namespace vornake::test
