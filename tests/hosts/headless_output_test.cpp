// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host writes the program's last text screen to standard output, as a terminal
// keeps it above the prompt: setup's report after an installation, an error message; nothing
// after a title that ends on its cleared screen, and nothing at all with --quiet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "setup/setup.h"
#include "tests/interpreter/dos_fixture.h"
#include "title/title.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;

const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
const host::ProgramDescription title_program{"title", "title", &title::requirements, &title::title_main};
const host::ProgramDescription setup_program{"setup", "installer", &setup::requirements, &setup::setup_main};

struct RunOutput {
  int status;
  std::string out;
};

RunOutput run(const host::ProgramDescription& program, std::vector<std::string> args) {
  ::unsetenv("COMSPEC");
  args.insert(args.begin(), program.name);
  args.insert(args.begin() + 1, "--display=none");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  const int status = host::run_host(static_cast<int>(argv.size()), argv.data(), program);
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(HeadlessOutput, TheLastTextScreenGoesToStandardOutput) {
  if (!fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "the distribution disk has no Titel.dat yet";
  test::FolderTree c_drive("headless_output_c");
  test::FolderTree empty("headless_output_empty");
  const std::string install_report =
      "Installation von VORNAKE nach C:\\VORNAKE ...\n"
      "\n"
      "Quelldatei(en) werden gelesen...\n"
      "\n"
      "A:\\VORNAKE\\LIESMICH.TXT\n"
      "        1 Datei(en) kopiert\n"
      "        1 Datei(en) kopiert\n"
      "\n"
      "VORNAKE wurde nach C:\\VORNAKE installiert.\n";
  struct Case {
    const char* label;
    const host::ProgramDescription* program;
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::string c_option = "--drive=C:" + c_drive.root().string();
  const Case cases[] = {
      {"setup's report after the installation", &setup_program,
       {"--keys=1 a c j", "--dos-dir=" + disk.string(), c_option}, 0, install_report},
      {"--quiet keeps it to itself", &setup_program,
       {"--quiet", "--keys=1 a c j", "--dos-dir=" + disk.string(), c_option}, 0, ""},
      {"the title ends on its cleared screen", &title_program,
       {"--no-audio", "--keys=x wait:500 y", "--dos-dir=" + disk.string()}, 0, ""},
      {"an error message in the start-up mode", &title_program,
       {"--no-audio", "--keys=x wait:500 y", "--dos-dir=" + empty.root().string()}, 53,
       "\n\nError 53 at pgm-ctr: 305\n"},
      {"a refusal, written where the DOS cursor stood", &title_program,
       {"--machine=memory=128", "--dos-dir=" + disk.string()}, 1, "Program too big\n"},
  };
  for (const Case& c : cases) {
    const RunOutput r = run(*c.program, c.args);
    EXPECT_EQ(r.status, c.status) << c.label;
    EXPECT_EQ(r.out, c.out) << c.label;
  }
}

}  // namespace
}  // namespace vornake
