// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/interpreter/dos_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/video_bios.h"

namespace vornake::test {
namespace fs = std::filesystem;

FolderTree::FolderTree(std::string_view name) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = std::string(name) + "_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "");
  std::replace(unique.begin(), unique.end(), '/', '_');
  // The process number too: the same test may run in another build tree at the same time.
  root_ = fs::path(testing::TempDir()) / (unique + "_" + std::to_string(::getpid()));
  fs::remove_all(root_);
  fs::create_directories(root_);
}

FolderTree::~FolderTree() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void FolderTree::add(std::string_view relative, std::string_view content) const {
  const fs::path p = root_ / relative;
  if (!relative.empty() && relative.back() == '/') {
    fs::create_directories(p);
    return;
  }
  fs::create_directories(p.parent_path());
  if (content.substr(0, 3) == "-> ") {
    fs::create_symlink(std::string(content.substr(3)), p);
    return;
  }
  std::ofstream(p, std::ios::binary) << content;
}

std::string FolderTree::read(std::string_view relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderTree::listing(std::string_view relative) const {
  std::vector<std::string> out;
  const fs::path base = root_ / relative;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), base).generic_string();
    if (it->is_symlink())
      out.push_back(rel + "@");
    else if (it->is_directory())
      out.push_back(rel + "/");
    else
      out.push_back(rel + "=" + read((fs::path(relative) / rel).string()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> screen_lines() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  std::vector<std::string> lines;
  for (int r = 0; r < g.rows; ++r) {
    std::string line;
    for (int c = 0; c < g.columns; ++c)
      line += static_cast<char>(pc::text_read_cell(pc::video_visible_page(), r, c) & 0xFF);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

DosTestHost& DosTestHost::type(std::string_view characters) {
  for (const char c : characters) {
    std::uint8_t scan = 0;
    if (c == '\r') scan = 0x1C;
    else if (c == '\b') scan = 0x0E;
    else if (c == '\x1b') scan = 0x01;
    keys.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) | scan << 8));
  }
  return *this;
}

void DosTestHost::keyboard_idle() {
  if (keys.empty()) throw pc::HostStop{99, "test keys used up"};
  pc::keyboard_push(static_cast<std::uint8_t>(keys.front() & 0xFF), static_cast<std::uint8_t>(keys.front() >> 8));
  keys.pop_front();
  pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
}

void DosTestHost::wait_until(pc::MachineTime until) { pc::advance_clock_to(until); }

pc::HostProgramRun DosTestHost::run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& environment,
                                                 const std::string& directory) {
  starts.push_back({path, arguments, environment, directory});
  if (on_start) on_start();
  return answer;
}

}  // namespace vornake::test
