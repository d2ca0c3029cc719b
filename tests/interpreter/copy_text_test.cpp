// SPDX-License-Identifier: GPL-2.0-or-later
// COPY's text and binary rules as DOS 5 documents them: a concatenation and a copy of a
// wildcard onto one file are text copies (each source read up to its first end-of-file byte
// 1Ah, the target ended with one), every other copy is binary; /A and /B switch per file;
// COPY /B NAME+,, gives a file the present date.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/command_case.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::CommandCase;
using test::dos_lines;

const std::vector<std::pair<std::string, std::string>> two_texts = {{"A/A.TXT", "eins\x1A" "rest"},
                                                                    {"A/B.TXT", "zwei\x1A"}};
const std::string copied_1 = "        1 Datei(en) kopiert";
const std::vector<std::string> joined = {"A:\\A.TXT", "A:\\B.TXT", copied_1};

class CopyText : public testing::TestWithParam<CommandCase> {};
TEST_P(CopyText, EndOfFileBytes) { test::run_command_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Interpreter, CopyText,
    testing::Values(
        CommandCase{"ConcatenationIsATextCopy", two_texts, "COPY A.TXT+B.TXT C:\\AB.TXT", joined,
                    {"AB.TXT=einszwei\x1A"}},
        // With /B first, every name is binary: the bytes as they are, no end-of-file byte added.
        CommandCase{"ConcatenationInBinary", two_texts, "COPY /B A.TXT + B.TXT C:\\AB.BIN", joined,
                    {"AB.BIN=eins\x1A" "restzwei\x1A"}},
        // A switch after a name is that name's and every later one's.
        CommandCase{"SwitchesPerFile", two_texts, "COPY A.TXT /B + B.TXT /A C:\\AB.TXT", joined,
                    {"AB.TXT=eins\x1A" "restzwei\x1A"}},
        CommandCase{"BinaryTargetOfTextSources", two_texts, "COPY A.TXT+B.TXT C:\\AB.TXT /B", joined,
                    {"AB.TXT=einszwei"}},
        CommandCase{"WildcardOntoOneFile", two_texts, "COPY *.TXT C:\\ALLE.TXT", joined, {"ALLE.TXT=einszwei\x1A"}},
        // COPY A+B keeps the result under the first name.
        CommandCase{"ConcatenationWithoutTarget",
                    {{"C/A.TXT", "eins\x1A" "rest"}, {"C/B.TXT", "zwei"},
                     {"A/J.BAT", dos_lines({"@ECHO OFF", "C:", "COPY A.TXT+B.TXT"})}},
                    "J", {"C:\\A.TXT", "C:\\B.TXT", copied_1}, {"A.TXT=einszwei\x1A", "B.TXT=zwei"}},
        // One file onto one file, or into a folder, is a binary copy unless /A says otherwise.
        CommandCase{"PlainCopyIsBinary", two_texts, "COPY A.TXT C:\\", {copied_1}, {"A.TXT=eins\x1A" "rest"}},
        CommandCase{"PlainCopyAsText", two_texts, "COPY /A A.TXT C:\\KURZ.TXT", {copied_1}, {"KURZ.TXT=eins\x1A"}},
        CommandCase{"WildcardIntoAFolderIsBinary", two_texts, "COPY *.TXT C:\\", {"A:\\A.TXT", "A:\\B.TXT", "        2 Datei(en) kopiert"},
                    {"A.TXT=eins\x1A" "rest", "B.TXT=zwei\x1A"}},
        // NAME+,, without /B is a text copy of the file onto itself.
        CommandCase{"TouchWithoutBinaryCutsAtTheEndOfFileByte",
                    {{"C/X.DAT", "ab\x1A" "cd"}, {"A/T.BAT", dos_lines({"@COPY C:\\X.DAT+,,"})}}, "T",
                    {"C:\\X.DAT", copied_1}, {"X.DAT=ab\x1A"}},
        CommandCase{"UnknownSwitch", two_texts, "COPY A.TXT C:\\ /Y", {"Ung" + test::ue + "ltiger Schalter - /Y"}, {}, 1}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

// COPY /B NAME+,, keeps every byte and gives the file the present date and time.
TEST(CopyText, TouchGivesThePresentDate) {
  test::FolderTree tree("touch");
  tree.add("A/X.DAT", "ab\x1A" "cd");
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
  std::filesystem::last_write_time(tree / "A/X.DAT", old_time);
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("COPY /B X.DAT+,,")), 0);
  EXPECT_EQ(tree.read("A/X.DAT"), "ab\x1A" "cd");
  EXPECT_GT(std::filesystem::last_write_time(tree / "A/X.DAT"), old_time + std::chrono::hours(24 * 365 * 19));
  EXPECT_EQ(test::screen_lines(), (std::vector<std::string>{"A:\\X.DAT", "        1 Datei(en) kopiert"}));
}

// /Y and /-Y came with DOS 6: there COPY and XCOPY take them (a batch file's copy replaces
// without asking either way); DOS 5 refuses them as unknown switches.
TEST(CopyText, OverwriteSwitchesFromDos6) {
  test::FolderTree tree("overwrite");
  tree.add("A/X.TXT", "neu");
  tree.add("C/X.TXT", "alt");
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  config.dos_major = 6;
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("COPY /Y X.TXT C:\\")), 0);
  EXPECT_EQ(tree.read("C/X.TXT"), "neu");
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("XCOPY X.TXT C:\\ /-Y")), 0);
  config.dos_major = 5;
  pc::power_on(config, nullptr);
  EXPECT_EQ(pc::run_command_interpreter(shell_command_tail("XCOPY X.TXT C:\\ /Y")), 4);
}

}  // namespace
}  // namespace vornake
