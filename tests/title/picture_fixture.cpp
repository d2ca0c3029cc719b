// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/title/picture_fixture.h"

#include <unistd.h>

#include <fstream>

namespace vornake::test {

std::vector<std::string> disk_picture_lines() {
  std::ifstream in(std::string(VORNAKE_SOURCE_DIR) + "/disk/Titel.dat", std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<int> picture_attributes(const std::vector<std::string>& lines) {
  std::vector<int> a(320 * 200, 0);
  for (int m = 0; m < 8000; ++m) {
    const auto v = static_cast<std::uint32_t>(std::stoll(lines.at(static_cast<std::size_t>(m + 1))));
    const int row = m / 40, plane = 3 - (m % 40) / 10, column = 32 * (m % 10);
    for (int bit = 0; bit < 32; ++bit) {
      const int t = bit / 8, s = bit % 8;
      if (v >> bit & 1) a[static_cast<std::size_t>(row * 320 + column + 8 * t + 7 - s)] |= 1 << plane;
    }
  }
  return a;
}

std::filesystem::path picture_folder(const std::string& name, const std::vector<std::string>& lines, bool write_file) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vornake_picture_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (write_file) {
    std::ofstream out(dir / "Titel.dat", std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  }
  return dir;
}

}  // namespace vornake::test
