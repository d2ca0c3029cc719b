// SPDX-License-Identifier: GPL-2.0-or-later
// The whole installation from the distribution disk (the source tree's disk/ folder) through
// the headless host: setup's dialogue, the hand-off, the model's interpreter running "-.BAT",
// the installed folder, and the title presenter started in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hosts/common/host.h"
#include "setup/setup.h"
#include "tests/interpreter/dos_fixture.h"
#include "title/title.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;
using test::FolderTree;
using Strings = std::vector<std::string>;

const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int run(const host::ProgramDescription& program, Strings args) {
  ::unsetenv("COMSPEC");  // the model's default interpreter, whatever the test's environment holds
  args.insert(args.begin(), program.name);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return host::run_host(static_cast<int>(argv.size()), argv.data(), program);
}

const host::ProgramDescription setup_program{"setup", "installer", &setup::requirements, &setup::setup_main};
const host::ProgramDescription title_program{"title", "title", &title::requirements, &title::title_main};

Strings setup_args(const std::string& keys, const FolderTree& c_drive) {
  return {"--display=none", "--keys=" + keys, "--dos-dir=" + disk.string(), "--drive=C:" + c_drive.root().string()};
}

TEST(Install, FromTheDistributionDiskToDriveCThenTheTitleRunsThere) {
  if (!fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "the distribution disk has no Titel.dat yet";
  FolderTree c_drive("install_c");
  EXPECT_EQ(run(setup_program, setup_args("1 a c j", c_drive)), 0);
  EXPECT_EQ(c_drive.listing(""), (Strings{"VORNAKE/", "VORNAKE/LIESMICH.TXT=" + file_bytes(disk / "VORNAKE" / "LIESMICH.TXT"),
                                          "VORNAKE/TITEL.DAT=" + file_bytes(disk / "Titel.dat")}));
  EXPECT_EQ(test::screen_lines(),
            (Strings{"Installation von VORNAKE nach C:\\VORNAKE ...", "", "Quelldatei(en) werden gelesen...", "",
                     "A:\\VORNAKE\\LIESMICH.TXT", "        1 Datei(en) kopiert", "        1 Datei(en) kopiert", "",
                     "VORNAKE wurde nach C:\\VORNAKE installiert."}));

  // The installed copy: the title presenter started in C:\VORNAKE finds its picture there.
  const int title_status = run(title_program, {"--display=none", "--keys=a wait:5000 b",
                                               "--dos-dir=" + (c_drive.root() / "VORNAKE").string()});
  EXPECT_EQ(title_status, 0);
}

TEST(Install, AnswersThatAreNoDrivesReachTheBatchFileUnchanged) {
  FolderTree c_drive("install_c");
  EXPECT_EQ(run(setup_program, setup_args("1 1 2 j", c_drive)), 3);
  EXPECT_EQ(c_drive.listing(""), Strings{});
  EXPECT_EQ(test::screen_lines(),
            (Strings{"Auf Laufwerk 1: fehlt \\VORNAKE oder TITEL.DAT.", "Die Installation wurde nicht begonnen."}));
}

TEST(Install, WithoutTheBatchFileTheInterpreterSaysSo) {
  FolderTree empty("install_empty");
  FolderTree c_drive("install_c");
  EXPECT_EQ(run(setup_program, {"--display=none", "--keys=1 a c j", "--dos-dir=" + empty.root().string(),
                                "--drive=C:" + c_drive.root().string()}),
            1);
  EXPECT_EQ(test::screen_lines(), Strings{"Befehl oder Dateiname nicht gefunden"});
}

TEST(Install, WithoutComspecTheHandOffStopsWithError5) {
  FolderTree c_drive("install_c");
  Strings args = setup_args("1 a c j", c_drive);
  args.push_back("--machine=comspec=none");
  testing::internal::CaptureStderr();
  const int status = run(setup_program, args);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, error_exit_status(5));
  EXPECT_EQ(err, "Error 5 at pgm-ctr: 920\n");
  EXPECT_EQ(c_drive.listing(""), Strings{});
}

TEST(Install, AnInterpreterThatCannotStartSaysWhyOnStandardError) {
  FolderTree c_drive("install_c");
  ::setenv("COMSPEC", "/nowhere/command", 1);
  Strings args = setup_args("1 a c j", c_drive);
  args.insert(args.begin(), "setup");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  const int status = host::run_host(static_cast<int>(argv.size()), argv.data(), setup_program);
  const std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("COMSPEC");
  EXPECT_EQ(status, host::exit_interpreter_failed);
  EXPECT_EQ(err, "cannot start the command interpreter \"/nowhere/command\": No such file or directory\n");
}

}  // namespace
}  // namespace vornake
