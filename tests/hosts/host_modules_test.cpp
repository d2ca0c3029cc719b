// SPDX-License-Identifier: GPL-2.0-or-later
// The window, terminal and audio hosts come from modules the runner loads by name: a missing
// module is a one-line reason and a fallback, never a crash.
#include "hosts/common/host_modules.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace vornake::host {
namespace {

class ModuleFolder : public testing::Test {
 protected:
  void use_folder(const std::filesystem::path& folder) { ::setenv("VORNAKE_MODULE_DIR", folder.c_str(), 1); }
  void TearDown() override { ::unsetenv("VORNAKE_MODULE_DIR"); }
};

TEST_F(ModuleFolder, AMissingModuleGivesItsNameAndWhereItWasLookedFor) {
  const auto empty = std::filesystem::path(testing::TempDir()) / "vornake-no-modules";
  std::filesystem::create_directories(empty);
  use_folder(empty);
  for (const char* name : {"window", "terminal", "audio"}) {
    std::string why;
    EXPECT_EQ(host_module_symbol(name, "vornake_module_abi", why), nullptr) << name;
    EXPECT_NE(why.find(std::string("vornake-") + name + ".so is not installed"), std::string::npos) << why;
    EXPECT_NE(why.find(empty.string()), std::string::npos) << why;
  }
  HostOptions options;
  std::string why;
  EXPECT_EQ(make_window_host(options, why), nullptr);
  EXPECT_EQ(make_terminal_host(options, why), nullptr);
}

TEST_F(ModuleFolder, WithoutTheAudioModuleTheRunGoesOnSilently) {
  use_folder(std::filesystem::path(testing::TempDir()) / "vornake-no-such-folder");
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_live_audio(false), nullptr);
  auto background = open_live_audio_in_background(false);
  background->update(1000);
  background->finish(2000);
  const std::string notice = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 2) << notice;
  EXPECT_NE(notice.find("audio: no audio module"), std::string::npos) << notice;
}

TEST_F(ModuleFolder, AFileThatIsNoModuleIsRefusedWithTheLoadersReason) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "vornake-bad-modules";
  std::filesystem::create_directories(folder);
  { std::FILE* f = std::fopen((folder / "vornake-window.so").c_str(), "w"); std::fputs("not a module", f); std::fclose(f); }
  use_folder(folder);
  std::string why;
  EXPECT_EQ(host_module_symbol("window", "vornake_make_window_host", why), nullptr);
  EXPECT_NE(why.find("cannot load"), std::string::npos) << why;
}

#if VORNAKE_TERMINAL_HOST
TEST(HostModules, TheBuiltModulesAreFoundBesideTheExecutable) {
  for (const auto& [name, entry] : {std::pair{"terminal", "vornake_make_terminal_host"},
                                    std::pair{"window", "vornake_make_window_host"},
                                    std::pair{"audio", "vornake_open_device_audio"}}) {
    if (std::string(name) != "terminal" && !std::filesystem::exists(host_module_path(name))) continue;  // built without SDL
    std::string why;
    EXPECT_NE(host_module_symbol(name, entry, why), nullptr) << name << ": " << why;
  }
}
#endif

}  // namespace
}  // namespace vornake::host
