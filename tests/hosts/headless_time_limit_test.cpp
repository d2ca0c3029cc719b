// SPDX-License-Identifier: GPL-2.0-or-later
// A headless run always ends on its own: a batch file that runs on without reading a key is
// ended by --idle-limit in machine time (a line costs a millisecond), as a program waiting
// for a key that cannot come is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "setup/setup.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::FolderTree;

int run_setup(const FolderTree& tree, const std::string& idle_limit) {
  ::unsetenv("COMSPEC");  // the model's interpreter runs the disk's -.BAT
  std::vector<std::string> args = {"setup", "--display=none", "--keys=1 a c j", "--dos-dir=" + (tree / "A").string(),
                                   "--drive=C:" + (tree / "C").string(), "--idle-limit=" + idle_limit};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const host::ProgramDescription program{"setup", "installer", &setup::requirements, &setup::setup_main};
  return host::run_host(static_cast<int>(argv.size()), argv.data(), program);
}

struct BatchCase {
  const char* name;
  const char* batch;
  int status;
};

class BatchBound : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchBound, EndsWithItsStatus) {
  FolderTree tree("batch_bound");
  tree.add("A/-.BAT", GetParam().batch);
  tree.add("A/X.DAT", "x");
  tree.add("C/");
  EXPECT_EQ(run_setup(tree, "500"), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Headless, BatchBound,
    testing::Values(BatchCase{"goto_loop", ":L\r\nGOTO L\r\n", host::exit_time_limit},
                    BatchCase{"loop_that_writes", "@ECHO OFF\r\n:L\r\nECHO immer weiter\r\nGOTO L\r\n", host::exit_time_limit},
                    BatchCase{"loop_that_copies", "@ECHO OFF\r\n:L\r\nCOPY %1:\\X.DAT %2:\\\r\nGOTO L\r\n",
                              host::exit_time_limit},
                    // PAUSE asks for a key: the script is used up, so the idle limit ends it as ever.
                    BatchCase{"loop_that_pauses", ":L\r\nPAUSE\r\nGOTO L\r\n", host::exit_script_used_up},
                    BatchCase{"ends_by_itself", "ECHO fertig\r\nEXIT 3\r\n", 3}),
    [](const testing::TestParamInfo<BatchCase>& param) { return std::string(param.param.name); });

TEST(BatchBound, ALongerLimitLetsALongBatchFileFinish) {
  // 3000 lines at a millisecond each: past a limit of 2 s, within one of 4 s.
  std::string batch = "@ECHO OFF\r\n";
  for (int i = 0; i < 2999; ++i) batch += "REM eine Zeile\r\n";
  batch += "EXIT 7\r\n";
  FolderTree tree("batch_long");
  tree.add("A/-.BAT", batch);
  tree.add("C/");
  EXPECT_EQ(run_setup(tree, "2000"), host::exit_time_limit);
  EXPECT_EQ(run_setup(tree, "4000"), 7);
}

}  // namespace
}  // namespace vornake
