// SPDX-License-Identifier: GPL-2.0-or-later
// The statuses the exit-status table of docs/options.md gives, each from a real run of the
// runner, headless.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "title/title.h"

namespace vornake::host {
namespace {

void failing_main() { throw std::runtime_error("the model ran out of something"); }

TEST(ExitStatus, EachEndGivesItsDocumentedStatus) {
  const ProgramDescription title_program{"title", "VORNAKE title presenter", &title::requirements, &title::title_main};
  const ProgramDescription failing_program{"title", "VORNAKE title presenter", &title::requirements, &failing_main};
  const std::string disk = "--dos-dir=" VORNAKE_SOURCE_DIR "/disk";
  struct Case {
    const ProgramDescription* program;
    std::vector<std::string> args;
    int status;
    const char* message;  // a piece of standard error
  };
  const Case cases[] = {
      {&title_program, {"--help"}, 0, ""},
      {&title_program, {"--version"}, 0, ""},
      {&title_program, {disk, "--keys=x q"}, 0, ""},
      {&title_program, {disk, "--machine=memory=100"}, 1, "Program too big"},
      {&title_program, {disk, "--machine=dos=1"}, 1, "Requires DOS 2/3.XX"},
      {&title_program, {"--machine=dos=0"}, exit_usage, "--machine dos is 1-9"},
      {&title_program, {"--dos-dir=" VORNAKE_SOURCE_DIR "/tests", "--keys=x"}, 53, "Error 53"},
      {&title_program, {disk, "--keys=x", "--idle-limit=10"}, exit_script_used_up, "key script is used up"},
      {&failing_program, {disk}, exit_host_failure, "host failure: the model ran out of something"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"title", "--display=none"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_host(static_cast<int>(argv.size()), argv.data(), *c.program);
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << args.back() << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << args.back() << ": " << err;
  }
}

}  // namespace
}  // namespace vornake::host
