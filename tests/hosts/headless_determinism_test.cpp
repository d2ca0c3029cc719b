// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's promise: the same key script gives the same bytes, run after run, since
// machine time advances only by modelled amounts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "hosts/common/host.h"
#include "title/title.h"

namespace vornake {
namespace {

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the whole title on the distribution disk and returns the snapshots and the recording.
std::vector<std::string> run_title(const std::filesystem::path& out) {
  std::filesystem::create_directories(out);
  const std::string keys = "snap:" + (out / "opening.png").string() + " x wait:250 snap:" + (out / "picture.png").string() +
                           " wait:700 snap:" + (out / "late.png").string() + " q";
  std::vector<std::string> args = {"title", "--display=none", "--dos-dir=" VORNAKE_SOURCE_DIR "/disk",
                                   "--keys=" + keys, "--record-audio=" + (out / "sound.wav").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const host::ProgramDescription program{"title", "VORNAKE title presenter", &title::requirements, &title::title_main};
  EXPECT_EQ(host::run_host(static_cast<int>(argv.size()), argv.data(), program), 0);
  std::vector<std::string> bytes;
  for (const char* name : {"opening.png", "picture.png", "late.png", "sound.wav"}) bytes.push_back(file_bytes(out / name));
  return bytes;
}

TEST(HeadlessHost, TheSameKeyScriptGivesTheSameBytes) {
  const auto base = std::filesystem::temp_directory_path() / ("vornake_determinism_" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  const auto first = run_title(base / "1");
  const auto second = run_title(base / "2");
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_GT(first[i].size(), 100u) << i;
    EXPECT_TRUE(first[i] == second[i]) << "output " << i << " differs between two runs of the same script";
  }
  EXPECT_NE(first[0], first[1]);  // the opening and the picture are different screens
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace vornake
