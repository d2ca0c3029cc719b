// SPDX-License-Identifier: GPL-2.0-or-later
// snap:FILE.txt writes what the video BIOS reads back at each cell, so the title's captions
// drawn into the 640x350 picture come out as text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "title/title.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The cell column at which `text` starts in a line of UTF-8 (the line art reads back as
// three-byte blocks), or -1.
int column_of(const std::string& line, const std::string& text) {
  const auto at = line.find(text);
  if (at == std::string::npos) return -1;
  int column = 0;
  for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return column;
}

TEST(TextSnapshot, TheCaptionsOfTheGraphicsScreenReadBackAsText) {
  const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
  if (!fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "the distribution disk has no Titel.dat yet";
  const fs::path out = fs::temp_directory_path() / ("vornake_text_snapshot_" + std::to_string(::getpid()));
  fs::create_directories(out);
  // The first keyboard poll is the wait after the captions' flashes.
  std::vector<std::string> args = {"title", "--display=none", "--no-audio", "--dos-dir=" + disk.string(),
                                   "--keys=snap:" + (out / "captions.txt").string() + " x wait:500 q"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const host::ProgramDescription program{"title", "title", &title::requirements, &title::title_main};
  ASSERT_EQ(host::run_host(static_cast<int>(argv.size()), argv.data(), program), 0);

  const auto lines = lines_of(out / "captions.txt");
  ASSERT_EQ(lines.size(), 25u);
  // LOCATE 5,10 and 7,15: rows and columns counted from 1, in the 80x25 grid of 8x14 cells.
  EXPECT_EQ(column_of(lines[4], "DALVORIEN - SOFTWARE   "), 9) << lines[4];
  EXPECT_EQ(column_of(lines[6], "Pr\u00e4sentiert   "), 14) << lines[6];
  fs::remove_all(out);
}

}  // namespace
}  // namespace vornake
