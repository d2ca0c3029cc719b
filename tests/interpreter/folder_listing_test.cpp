// SPDX-License-Identifier: GPL-2.0-or-later
// Folder listings as DOS sees them: names in order, one DOS name for host names that differ only
// in case, the kinds; a walk that shows the folder as it stood when it began while the command
// writes into it, also after the writes have been merged into the kept listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "services/platform/dos_paths.h"
#include "services/platform/machine.h"
#include "tests/interpreter/dos_fixture.h"
#include "tests/support/folder_entries.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;
using pc::DosFolderEntries;

using test::shown_entries;

class FolderListing : public testing::Test {
 protected:
  void SetUp() override {
    tree.add("A/");
    tree.add("A/b.txt", "b");
    tree.add("A/A.TXT", "A");  // two host names for A.TXT: the first in host name order counts
    tree.add("A/a.txt", "a");
    tree.add("A/Sub/");
    tree.add("A/langer-name.text", "not seen");
    tree.add("A/LINK.TXT", "-> b.txt");
    tree.add("A/GONE.TXT", "-> nowhere");  // a broken link is not seen
    tree.add("outside.txt", "beside the drive");
    tree.add("A/OUT.TXT", "-> ../outside.txt");  // seen, but it leads out of the drive
    pc::MachineConfig config;
    config.current_directory = (tree / "A").string();
    pc::power_on(config, nullptr);
  }
  test::FolderTree tree{"listing"};
};

TEST_F(FolderListing, NamesInOrderWithTheirKindsAndNarrowed) {
  const fs::path a = tree / "A";
  const DosFolderEntries all = pc::dos_list_folder(a);
  EXPECT_EQ(shown_entries(all), (std::vector<std::string>{"A.TXT", "B.TXT=b.txt", "LINK.TXT@", "OUT.TXT@", "SUB/=Sub"}));
  struct Case {
    DosFolderEntries::Kinds kinds;
    std::string_view pattern;
    int drive;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {DosFolderEntries::Kinds::files, "", -1, {"A.TXT", "B.TXT=b.txt", "LINK.TXT@", "OUT.TXT@"}},
      {DosFolderEntries::Kinds::files, "*.*", 0, {"A.TXT", "B.TXT=b.txt", "LINK.TXT@"}},
      {DosFolderEntries::Kinds::files, "?.TXT", 0, {"A.TXT", "B.TXT=b.txt"}},
      {DosFolderEntries::Kinds::folders, "", 0, {"SUB/=Sub"}},
      {DosFolderEntries::Kinds::all, "S*", -1, {"SUB/=Sub"}},
      {DosFolderEntries::Kinds::files, "*.BAK", -1, {}},
  };
  for (const Case& c : cases) {
    const DosFolderEntries narrowed = all.narrowed(c.kinds, c.pattern, c.drive);
    EXPECT_EQ(shown_entries(narrowed), c.expected) << c.pattern;
    EXPECT_EQ(narrowed.empty(), c.expected.empty()) << c.pattern;
  }
  const auto found = pc::dos_find_entry(a, "B.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host_path, a / "b.txt");
  EXPECT_FALSE(pc::dos_find_entry(a, "GONE.TXT"));
}

// Inside one command the listing is kept and the command's own writes go into it. Enough of
// them are written to be merged into the kept listing more than once (every 4,096), between
// and around the names that were there; a walk begun before shows none of them. A folder no
// walk holds is merged where it stands, one that a walk holds into a new listing.
TEST_F(FolderListing, WritesOfTheCommandShowInLookUpsAndInLaterWalksOnly) {
  const fs::path a = tree / "A";
  const pc::DosListingScope command;
  const DosFolderEntries before = pc::dos_list_folder(a);
  const std::vector<std::string> before_names = shown_entries(before);
  std::vector<std::string> expected = before_names, expected_sub = {"A.TXT", "B.TXT"};
  const fs::path sub = a / "Sub";
  tree.add("A/Sub/A.TXT");
  tree.add("A/Sub/B.TXT");
  EXPECT_TRUE(pc::dos_find_entry(sub, "A.TXT"));  // listed now, and held by no walk
  for (int i = 0; i < 9000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%06d.TXT", "0AZ"[i % 3], i);  // before, between and after the names there
    pc::dos_note_written(a / name, false);
    pc::dos_note_written(sub / name, false);
    expected.push_back(name);
    expected_sub.push_back(name);
    if (i == 4500) {
      EXPECT_EQ(shown_entries(before), before_names);  // also across a merge
    }
  }
  pc::dos_note_written(a / "a.txt", true);  // another host name of A.TXT: the first one still counts
  pc::dos_note_written(a / "b.txt", true);  // its own host name: now a folder
  pc::dos_note_written(a / "New", true);
  pc::dos_note_written(a / "too-long-a-name", false);
  expected.push_back("NEW/=New");
  std::sort(expected.begin(), expected.end());
  for (std::string& e : expected) {
    if (e == "B.TXT=b.txt") e = "B.TXT/=b.txt";
  }
  EXPECT_EQ(shown_entries(before), before_names);
  EXPECT_EQ(shown_entries(pc::dos_list_folder(a)), expected);
  pc::dos_note_written(sub / "B.TXT", true);  // written over: a folder now
  std::replace(expected_sub.begin(), expected_sub.end(), std::string("B.TXT"), std::string("B.TXT/"));
  std::sort(expected_sub.begin(), expected_sub.end());
  EXPECT_EQ(shown_entries(pc::dos_list_folder(sub)), expected_sub);
  EXPECT_TRUE(pc::dos_find_entry(a, "Z008999.TXT"));
  EXPECT_TRUE(pc::dos_find_entry(a, "0000000.TXT"));
  EXPECT_EQ(pc::dos_find_entry(a, "A.TXT")->host_path, a / "A.TXT");
  EXPECT_TRUE(pc::dos_find_entry(a, "B.TXT")->directory);
  EXPECT_FALSE(pc::dos_find_entry(a, "TOO-LONG"));
}

}  // namespace
}  // namespace vornake
