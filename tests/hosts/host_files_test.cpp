// SPDX-License-Identifier: GPL-2.0-or-later
// What the native hosts tell the model's copies of the host's files: the identity of an open
// file and of what a name holds (the name itself when it is a link), and a source's kind, size
// and time in one look, equal to what the standard library finds one by one, and a kept time
// set on an open file as the standard library would set it by name. The stop-once
// port in front of a host passes all of it on, so copies are written in place behind it too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/common/stop_once.h"
#include "tests/hosts/quiet_native_host.h"

namespace vornake::host {
namespace {

namespace fs = std::filesystem;

struct HostFiles : testing::Test {
  fs::path root = fs::temp_directory_path() / ("vornake-host-files-" + std::to_string(::getpid()));
  QuietHost host;
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "folder");
    std::ofstream(root / "a") << "eins";
    std::ofstream(root / "b") << "zwei";
    fs::create_hard_link(root / "a", root / "a2");
    fs::create_symlink(root / "a", root / "link");
    ::mkfifo((root / "pipe").c_str(), 0600);
    fs::last_write_time(root / "b", fs::last_write_time(root / "b") - std::chrono::hours(24 * 365 * 40));
  }
  void TearDown() override { fs::remove_all(root); }
  std::string at(const char* name) const { return (root / name).string(); }
};

TEST_F(HostFiles, IdentitiesTellFilesApart) {
  EXPECT_TRUE(host.tells_file_identities());
  const auto a = host.file_identity(at("a"));
  ASSERT_TRUE(a);
  EXPECT_EQ(host.file_identity(at("a2")), a);  // one file under two names
  EXPECT_NE(host.file_identity(at("b")), a);
  EXPECT_NE(host.file_identity(at("link")), a);  // the link itself
  EXPECT_FALSE(host.file_identity(at("none")));
  std::FILE* open = std::fopen(at("a").c_str(), "rb");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(host.file_identity(open), a);
  std::fclose(open);
}

TEST_F(HostFiles, StatusAgreesWithTheStandardLibrary) {
  struct Case {
    const char* name;
    bool regular;
  };
  for (const Case& c : {Case{"a", true}, Case{"b", true}, Case{"link", true}, Case{"folder", false},
                        Case{"pipe", false}}) {
    SCOPED_TRACE(c.name);
    const auto status = host.file_status(at(c.name));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->regular, c.regular);
    EXPECT_EQ(status->regular, fs::is_regular_file(at(c.name)));
    if (c.regular) {
      EXPECT_EQ(status->size, fs::file_size(at(c.name)));
    }
    EXPECT_EQ(fs::file_time_type(status->modified), fs::last_write_time(at(c.name)));
  }
  EXPECT_FALSE(host.file_status(at("none")));
}

TEST_F(HostFiles, ATimeSetOnAnOpenFileIsTheTimeGiven) {
  const auto now = fs::last_write_time(at("a"));
  for (const fs::file_time_type when : {fs::last_write_time(at("b")), now - std::chrono::nanoseconds(1),
                                        now - std::chrono::hours(24 * 365 * 70) + std::chrono::milliseconds(250)}) {
    std::FILE* open = std::fopen(at("a").c_str(), "ab");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(host.set_file_time(open, std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch())));
    std::fclose(open);
    EXPECT_EQ(fs::last_write_time(at("a")), when);
    EXPECT_EQ(fs::file_time_type(host.file_status(at("a"))->modified), when);
  }
}

TEST_F(HostFiles, TheStopOncePortPassesThemOn) {
  StopOnce port(host);
  EXPECT_TRUE(port.tells_file_identities());
  EXPECT_EQ(port.file_identity(at("a")), host.file_identity(at("a")));
  std::FILE* open = std::fopen(at("b").c_str(), "rb");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(port.file_identity(open), host.file_identity(at("b")));
  std::fclose(open);
  const auto status = port.file_status(at("b"));
  ASSERT_TRUE(status);
  EXPECT_EQ(fs::file_time_type(status->modified), fs::last_write_time(at("b")));
  open = std::fopen(at("a").c_str(), "ab");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(port.set_file_time(open, status->modified));
  std::fclose(open);
  EXPECT_EQ(fs::last_write_time(at("a")), fs::last_write_time(at("b")));
}

}  // namespace
}  // namespace vornake::host
