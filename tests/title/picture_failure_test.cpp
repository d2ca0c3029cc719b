// SPDX-License-Identifier: GPL-2.0-or-later
// A "Titel.dat" that title cannot show: each stops the program with its error line after the
// start-up text mode is back. The whole program runs through the headless host's own entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "hosts/common/snapshot.h"
#include "services/platform/machine.h"
#include "tests/title/picture_fixture.h"
#include "title/title.h"

namespace vornake {
namespace {

struct FailureCase {
  const char* name;
  unsigned error;
  const char* message;
};

// The committed picture changed as each case needs.
std::vector<std::string> variant(const std::string& name) {
  std::vector<std::string> lines = test::disk_picture_lines();
  if (name == "short") lines.pop_back();                    // 8000 numbers
  if (name == "too_large") lines[4000] = "2147483648";      // rounds outside 32 bits
  if (name == "too_wide") lines[0] = "13107521";            // 321 x 200
  return lines;
}

class PictureFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PictureFailure, StopsWithItsErrorInTheStartUpTextMode) {
  const FailureCase c = GetParam();
  const auto folder = test::picture_folder(c.name, variant(c.name), std::string(c.name) != "missing");
  const std::string dos_dir = "--dos-dir=" + folder.string();
  std::vector<std::string> args = {"title", "--display=none", dos_dir, "--keys=a", "--no-audio"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const host::ProgramDescription program{"title", "VORNAKE title presenter", &title::requirements, &title::title_main};

  testing::internal::CaptureStderr();
  const int status = host::run_host(static_cast<int>(argv.size()), argv.data(), program);
  const std::string echoed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, static_cast<int>(c.error));
  EXPECT_EQ(echoed, std::string(c.message) + "\n");
  EXPECT_EQ(pc::machine.video.bios_mode, 3);
  EXPECT_NE(host::text_grid_utf8().find(c.message), std::string::npos) << "the message is on the text screen";
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureFailure,
    testing::Values(FailureCase{"missing", 53, "Error 53 at pgm-ctr: 305"},
                    FailureCase{"short", 62, "Error 62 at pgm-ctr: 311"},
                    FailureCase{"too_large", 6, "Error 6 at pgm-ctr: 311"},
                    FailureCase{"too_wide", 5, "Error 5 at pgm-ctr: 330"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vornake
