// SPDX-License-Identifier: GPL-2.0-or-later
// The host's hint after a run started away from the disk: title and setup in a folder without
// their disk file get one line naming the file and the folder searched, after the program's own
// message and with the program's own status; every other end gets none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "setup/setup.h"
#include "tests/interpreter/dos_fixture.h"
#include "title/title.h"

namespace vornake::host {
namespace {

namespace fs = std::filesystem;

const ProgramDescription title_program{"title", "VORNAKE title presenter", &title::requirements, &title::title_main,
                                       "Titel.dat"};
const ProgramDescription setup_program{"setup", "VORNAKE installer", &setup::requirements, &setup::setup_main,
                                       "-.BAT"};

std::string hint_for(const char* program, const char* file, const fs::path& folder) {
  return std::string(program) + ": no " + file + " in " + folder.string() +
         "; start it in the disk's folder or give --dos-dir=FOLDER (vornake-" + program + " does this)\n";
}

TEST(RunHints, AProgramAwayFromItsDiskIsToldWhereItLookedAndWhatToDo) {
  ::unsetenv("COMSPEC");
  test::FolderTree empty("hints_empty");
  test::FolderTree own_batch("hints_own_batch");
  own_batch.add("-.BAT", "@EXIT 3\r\n");
  test::FolderTree c_drive("hints_c");
  const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
  struct Case {
    const char* what;
    const ProgramDescription* program;
    std::string dos_dir;
    std::vector<std::string> args;
    int status;
    const char* message;  // the program's own line on standard error, "" for none
    std::string hint;     // the last line of standard error, "" when there must be no hint
  };
  const Case cases[] = {
      {"title in an empty folder", &title_program, empty.root().string(), {"--keys=x"}, 53,
       "Error 53 at pgm-ctr: 305\n", hint_for("title", "Titel.dat", empty.root())},
      {"the folder named as the user would type it", &title_program, empty.root().string() + "/./", {"--keys=x"}, 53,
       "Error 53 at pgm-ctr: 305\n", hint_for("title", "Titel.dat", empty.root())},
      {"setup in an empty folder, installing", &setup_program, empty.root().string(), {"--keys=1 a c j"}, 1, "",
       hint_for("setup", "-.BAT", empty.root())},
      {"title on its disk", &title_program, disk.string(), {"--keys=x wait:3200 q"}, 0, "", ""},
      {"setup in an empty folder, quitting", &setup_program, empty.root().string(), {"--keys=2"}, 0, "", ""},
      {"title refused before it opens anything", &title_program, empty.root().string(),
       {"--keys=x", "--machine=memory=100"}, exit_refused, "Program too big", ""},
      {"setup whose -.BAT fails on its own", &setup_program, own_batch.root().string(), {"--keys=1 a c j"}, 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {c.program->name, "--display=none", "--no-audio", "--quiet",
                                     "--dos-dir=" + c.dos_dir, "--drive=C:" + c_drive.root().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_host(static_cast<int>(argv.size()), argv.data(), *c.program);
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (c.hint.empty()) {
      EXPECT_EQ(err.find("; start it in the disk's folder"), std::string::npos) << err;
    } else {
      ASSERT_GE(err.size(), c.hint.size()) << err;
      EXPECT_EQ(err.substr(err.size() - c.hint.size()), c.hint) << "the hint comes last";
      EXPECT_EQ(err.find(c.hint), err.size() - c.hint.size()) << "and once";
    }
  }
}

}  // namespace
}  // namespace vornake::host
