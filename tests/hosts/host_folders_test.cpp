// SPDX-License-Identifier: GPL-2.0-or-later
// The native hosts list the model's folders themselves: what DOS sees of a folder through them
// (names, which host name of two counts, kinds, links that lead nowhere left out, a folder that
// cannot be listed) is what it sees through the standard library's iterator with no host, and
// every open looks again, so a file changed, removed or made between two opens shows at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/common/stop_once.h"
#include "tests/hosts/quiet_native_host.h"
#include "services/platform/dos_files.h"
#include "services/platform/dos_paths.h"
#include "services/platform/machine.h"
#include "tests/support/folder_entries.h"

namespace vornake::host {
namespace {

namespace fs = std::filesystem;

using test::shown_entries;

struct HostFolders : testing::Test {
  fs::path root = fs::temp_directory_path() / ("vornake-host-folders-" + std::to_string(::getpid()));
  QuietHost host;
  StopOnce port{host};  // as the runner hands the host to the model
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "Sub");
    fs::create_directories(root / "EMPTY");
    write("b.txt", "b");
    write("A.TXT", "A");
    write("a.txt", "a");  // a second host name for A.TXT: the first in host name order counts
    write("langer-name.text", "not seen");
    write(".hidden", "not seen");
    fs::create_symlink(root / "b.txt", root / "LINK.TXT");
    fs::create_symlink(root / "Sub", root / "tosub");
    fs::create_symlink(root / "nowhere", root / "GONE.TXT");  // leads nowhere: not seen
    fs::create_symlink(root / "loop", root / "loop");         // neither
    ::mkfifo((root / "PIPE").c_str(), 0600);
  }
  void TearDown() override {
    pc::power_on({}, nullptr);
    fs::remove_all(root);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  void power_on(pc::HostPort* through) {
    pc::MachineConfig config;
    config.current_directory = root.string();
    pc::power_on(config, through);
  }
  // The first bytes of a file as the model's DOS opens and reads it, or the open's error code.
  std::string opened(std::string_view name) {
    const pc::DosCall open = pc::dos_open(name, 0);
    if (open.carry) return "error " + std::to_string(open.ax);
    std::array<std::uint8_t, 64> bytes{};
    const pc::DosCall read = pc::dos_read(open.ax, bytes);
    pc::dos_close(open.ax);
    return std::string(reinterpret_cast<const char*>(bytes.data()), read.ax);
  }
};

TEST_F(HostFolders, TheHostsListingShowsWhatTheStandardLibrarysShows) {
  const std::vector<std::string> expected = {"A.TXT",  "B.TXT=b.txt", "EMPTY/",       "LINK.TXT@",
                                             "PIPE*", "SUB/=Sub",    "TOSUB/@=tosub"};
  for (pc::HostPort* through : {static_cast<pc::HostPort*>(nullptr), static_cast<pc::HostPort*>(&port)}) {
    SCOPED_TRACE(through ? "through the host" : "no host");
    power_on(through);
    EXPECT_EQ(shown_entries(pc::dos_list_folder(root)), expected);
    EXPECT_EQ(shown_entries(pc::dos_list_folder(root / "EMPTY")), std::vector<std::string>{});
    EXPECT_EQ(shown_entries(pc::dos_list_folder(root / "none")), std::vector<std::string>{});
    EXPECT_EQ(shown_entries(pc::dos_list_folder(root / "b.txt")), std::vector<std::string>{});  // no folder
    EXPECT_EQ(opened("a.txt"), "A");
    EXPECT_EQ(opened("LINK.TXT"), "b");
    EXPECT_EQ(opened("SUB"), "error 5");   // a folder
    EXPECT_EQ(opened("PIPE"), "error 5");  // never opened: it would wait for a writer
    EXPECT_EQ(opened("GONE.TXT"), "error 2");
    EXPECT_EQ(opened("B.TXT\\X"), "error 3");
    EXPECT_EQ(opened("NONE\\X"), "error 3");
  }
}

TEST_F(HostFolders, EveryOpenSeesTheFolderAndTheFileAsTheyAreNow) {
  for (pc::HostPort* through : {static_cast<pc::HostPort*>(nullptr), static_cast<pc::HostPort*>(&port)}) {
    SCOPED_TRACE(through ? "through the host" : "no host");
    power_on(through);
    write("Titel.dat", "1\r\n");
    EXPECT_EQ(opened("TITEL.DAT"), "1\r\n");
    write("Titel.dat", "22\r\n33\r\n");  // changed, and longer
    EXPECT_EQ(opened("TITEL.DAT"), "22\r\n33\r\n");
    fs::remove(root / "Titel.dat");
    EXPECT_EQ(opened("TITEL.DAT"), "error 2");
    write("TITEL.DAT", "4\r\n");  // made again, under another host name
    EXPECT_EQ(opened("titel.dat"), "4\r\n");
    write("TITEL.dat", "5\r\n");  // a later host name for the same DOS name changes nothing
    EXPECT_EQ(opened("titel.dat"), "4\r\n");
    fs::remove(root / "TITEL.DAT");
    EXPECT_EQ(opened("titel.dat"), "5\r\n");
    fs::remove(root / "TITEL.dat");
  }
}

}  // namespace
}  // namespace vornake::host
