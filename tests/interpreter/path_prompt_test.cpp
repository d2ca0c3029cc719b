// SPDX-License-Identifier: GPL-2.0-or-later
// PATH and PROMPT as DOS 5 documents them, and the prompt shown before each command.
#include <gtest/gtest.h>

#include "tests/interpreter/command_case.h"

namespace vornake {
namespace {

using test::CommandCase;
using test::dos_lines;

class PathAndPrompt : public testing::TestWithParam<CommandCase> {};
TEST_P(PathAndPrompt, AsCommandsAndInThePrompt) { test::run_command_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Interpreter, PathAndPrompt,
    testing::Values(
        // PATH alone shows the search path, or "Kein Pfad"; PATH=X and PATH X set it (DOS keeps
        // it in upper case); PATH ; clears it.
        CommandCase{"PathShowsSetsAndClears",
                    {{"A/P.BAT", dos_lines({"@ECHO OFF", "PATH", "PATH=c:\\dos;c:\\util", "PATH", "PATH ;", "PATH",
                                            "PATH a:\\bin", "ECHO [%PATH%]", "SET PATH=", "PATH"})}},
                    "P",
                    {"Kein Pfad", "PATH=C:\\DOS;C:\\UTIL", "Kein Pfad", "[A:\\BIN]", "Kein Pfad"}},
        // Without PROMPT DOS 5 shows the drive and ">" ($N$G). PROMPT text sets the prompt
        // ($P drive and folder, $N drive, $G > $L < $B | $Q = $$ $, $V the version, any other
        // character after $ nothing); PROMPT alone brings back the default.
        CommandCase{"TheEchoedPromptFollowsPrompt",
                    {{"C/SUB/", ""},
                     {"A/P.BAT", dos_lines({"PROMPT $p$G", "C:", "CD SUB", "PROMPT [$N$Q$L$B$$$X$V]$g", "PROMPT",
                                            "REM"})}},
                    "P",
                    {"", "A>PROMPT $p$G", "", "A:\\>C:", "", "C:\\>CD SUB", "", "C:\\SUB>PROMPT [$N$Q$L$B$$$X$V]$g", "",
                     "[C=<|$DOS Version 5.00]>PROMPT", "", "C>REM"},
                    {"SUB/"}},
        CommandCase{"TheInteractivePromptFollowsPrompt", {}, "", {"A>prompt $p$g", "", "A:\\>exit"}, {}, 0,
                    "prompt $p$g\rexit\r"},
        // ECHO OFF typed at the prompt hides the prompt until ECHO ON.
        CommandCase{"EchoOffHidesTheInteractivePrompt", {}, "",
                    {"A>echo off", "ver", "", "DOS Version 5.00", "echo on", "", "A>exit"}, {}, 0,
                    "echo off\rver\recho on\rexit\r"},
        // PROMPT is an environment variable like any other: SET gives it too.
        CommandCase{"SetPrompt",
                    {{"A/P.BAT", dos_lines({"SET PROMPT=$P$G", "REM"})}}, "P", {"", "A>SET PROMPT=$P$G", "", "A:\\>REM"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornake
