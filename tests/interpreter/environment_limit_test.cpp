// SPDX-License-Identifier: GPL-2.0-or-later
// The limits of a DOS command interpreter: the environment block holds 32 KB (or the
// environment it starts with, when that is larger), and a batch line is a command line of at
// most 127 characters, before and after its variables are put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/platform/dos_environment.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::FolderTree;
using Lines = std::vector<std::string>;

const std::string full = "Kein Speicherplatz mehr f\x81r Umgebungsvariablen";

std::string batch(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::string repeat(const std::string& part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// `count` lines "SET Vnnnn=" with a value of 100 characters: 107 bytes each in the block.
Lines many_sets(int count) {
  Lines out{"@ECHO OFF"};
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(1000 + i);
    out.push_back("SET V" + n + "=" + std::string(100, 'x'));
  }
  return out;
}

struct LimitCase {
  std::string name;
  Lines start_environment;
  Lines batch_lines;
  Lines screen_tail;  // the last lines of the screen
  std::size_t messages;  // how many times the block was full
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const std::string big_start(40000, 'b');  // one string of 40 KB from the process

const LimitCase cases[] = {
    // 1 byte for the block's end, "COMSPEC=C:\COMMAND.COM" 23, each SET 107: 306 fit in 32768.
    {"SetsStopAt32KB", {}, [] { Lines l = many_sets(320); l.push_back("ECHO [%V1305%] [%V1306%]"); return l; }(),
     {full, "[" + std::string(79, 'x'), std::string(21, 'x') + "] []"}, 14},
    {"RemovingAndShorteningAlwaysWorkWhenFull", {"BIG=" + big_start},
     {"@ECHO OFF", "SET NEU=1", "SET BIG=kurz", "SET NEU=1", "ECHO %BIG% %NEU%", "SET BIG=", "ECHO [%BIG%]"},
     {full, "kurz 1", "[]"}, 1},
    {"ALargerStartingEnvironmentKeepsItsSize", {"BIG=" + big_start, "KLEIN=k"},
     {"@ECHO OFF", "SET KLEIN=", "SET K=kk", "SET K=kkkkkkk", "ECHO %K%"}, {full, "kk"}, 1},
    {"ALongBatchLineIsCutAt127Characters", {},
     {"@ECHO OFF", "ECHO " + std::string(200, 'z') + " nie"}, {std::string(80, 'z'), std::string(42, 'z')}, 0},
    {"ADoublingVariableStopsAtTheLineLength", {},
     [] {
       Lines l{"@ECHO OFF", "SET X=ab"};
       for (int i = 0; i < 40; ++i) l.push_back("SET X=%X%%X%");
       l.push_back("ECHO %X%");
       return l;
     }(),
     // "SET X=" leaves 121 characters of the line for the value: one screen row and 41 more.
     {repeat("ab", 40), repeat("ab", 20) + "a"},
     0},
};

class EnvironmentLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(EnvironmentLimit, SetAndLinesStayWithinDosLimits) {
  const LimitCase& c = GetParam();
  FolderTree tree("limits");
  tree.add("A/L.BAT", batch(c.batch_lines));
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.environment = c.start_environment;
  pc::power_on(config, nullptr);
  pc::run_command_interpreter(shell_command_tail("L"));
  const Lines screen = test::screen_lines();  // long lines go on in the next row
  ASSERT_GE(screen.size(), c.screen_tail.size());
  EXPECT_EQ(Lines(screen.end() - static_cast<std::ptrdiff_t>(c.screen_tail.size()), screen.end()), c.screen_tail);
  EXPECT_EQ(static_cast<std::size_t>(std::count(screen.begin(), screen.end(), full)), std::min<std::size_t>(c.messages, 25));
}

INSTANTIATE_TEST_SUITE_P(Interpreter, EnvironmentLimit, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<LimitCase>& param) { return param.param.name; });

// The block's accounting: every string and its zero byte, and the closing zero; names in any
// case are one name, and the first of them counts.
TEST(EnvironmentBlock, CountsBytesAsTheDosBlockDoes) {
  pc::DosEnvironment env({"Path=/bin", "PATH=/usr/bin", "A=1"});
  EXPECT_EQ(env.bytes(), 10u + 14u + 4u + 1u);
  EXPECT_EQ(env.limit(), pc::dos_environment_limit);
  EXPECT_EQ(env.value("path"), "/bin");
  ASSERT_TRUE(env.set("path", "neu"));
  EXPECT_EQ(env.strings(), (Lines{"A=1", "PATH=neu"}));
  EXPECT_EQ(env.bytes(), 4u + 9u + 1u);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(env.set("A", std::to_string(i)));
  EXPECT_EQ(env.strings(), (Lines{"PATH=neu", "A=999"}));
  EXPECT_FALSE(env.set("X", std::string(pc::dos_environment_limit, 'x')));
  EXPECT_EQ(env.strings(), (Lines{"PATH=neu", "A=999"}));
  // Two names in turn: each SET leaves a gap where its string stood, and the gaps are closed.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(env.set(i % 2 ? "B" : "c", std::to_string(i)));
  EXPECT_EQ(env.strings(), (Lines{"PATH=neu", "A=999", "C=98", "B=99"}));
  EXPECT_EQ(env.bytes(), 9u + 6u + 5u + 5u + 1u);
  EXPECT_EQ(env.value("C"), "98");
}

}  // namespace
}  // namespace vornake
