// SPDX-License-Identifier: GPL-2.0-or-later
// Each program's memory requirement is what a whole run on its own disk takes: with exactly
// that much conventional memory it runs to its end, with a kilobyte less it refuses, and no
// run that passes the check can fail for want of memory later.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "services/frame/memory.h"
#include "setup/setup.h"
#include "tests/interpreter/dos_fixture.h"
#include "title/title.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;

const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
constexpr unsigned dos_kb = 64;  // DOS keeps the first 64 KB; the program's block starts above

const host::ProgramDescription title_program{"title", "title", &title::requirements, &title::title_main};
const host::ProgramDescription setup_program{"setup", "installer", &setup::requirements, &setup::setup_main};

int run(const host::ProgramDescription& program, std::vector<std::string> args) {
  ::unsetenv("COMSPEC");
  args.insert(args.begin(), program.name);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return host::run_host(static_cast<int>(argv.size()), argv.data(), program);
}

// The smallest --machine=memory= in KB whose block holds the requirement.
unsigned smallest_memory_kb(const ProgramRequirements& needs) { return dos_kb + (needs.memory_needed + 1023) / 1024; }

struct Case {
  const host::ProgramDescription* program;
  const char* keys;  // a whole run: title to its end, setup through the installation
  bool installs;
};

TEST(ProgramMemory, TheRequirementIsWhatAWholeRunTakes) {
  if (!fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "the distribution disk has no Titel.dat yet";
  const Case cases[] = {{&title_program, "Space wait:3000 x", false}, {&setup_program, "1 a c j", true}};
  for (const Case& c : cases) {
    const ProgramRequirements& needs = *c.program->requirements;
    for (const unsigned kb : {640u, smallest_memory_kb(needs), smallest_memory_kb(needs) - 1}) {
      SCOPED_TRACE(std::string(c.program->name) + " with memory=" + std::to_string(kb));
      test::FolderTree c_drive(std::string("memory_") + c.program->name + std::to_string(kb));
      const int status = run(*c.program, {"--display=none", "--no-audio", "--keys=" + std::string(c.keys),
                                          "--dos-dir=" + disk.string(), "--drive=C:" + c_drive.root().string(),
                                          "--machine=memory=" + std::to_string(kb)});
      if (kb < smallest_memory_kb(needs)) {
        EXPECT_EQ(status, exit_refused);
        continue;
      }
      EXPECT_EQ(status, 0);
      if (c.installs) {
        EXPECT_TRUE(fs::exists(c_drive.root() / "VORNAKE" / "TITEL.DAT"));
      }
      // Everything the services took from free memory on the way, on top of the image.
      EXPECT_EQ(service_memory.next, needs.memory_needed);
    }
  }
}

}  // namespace
}  // namespace vornake
