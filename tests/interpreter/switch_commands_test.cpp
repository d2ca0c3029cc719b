// SPDX-License-Identifier: GPL-2.0-or-later
// BREAK and VERIFY as installers use them: set quietly, shown when asked, refused otherwise.
#include <gtest/gtest.h>

#include "tests/interpreter/command_case.h"

namespace vornake {
namespace {

using test::CommandCase;
using test::dos_lines;

class BreakAndVerify : public testing::TestWithParam<CommandCase> {};
TEST_P(BreakAndVerify, SetShownAndRefused) { test::run_command_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Interpreter, BreakAndVerify,
    testing::Values(
        // Both start off; ON and OFF in any case, after blanks or "=", say nothing; the state
        // holds for the next command and for a nested interpreter.
        CommandCase{"SetAndShown",
                    {{"A/S.BAT", dos_lines({"@ECHO OFF", "BREAK", "VERIFY", "break on", "VERIFY=On", "BREAK",
                                            "VERIFY", "COMMAND /C BREAK", "BREAK  =  off", "VERIFY OFF", "BREAK",
                                            "VERIFY"})}},
                    "S",
                    {"BREAK ist ausgeschaltet", "VERIFY ist ausgeschaltet", "BREAK ist eingeschaltet",
                     "VERIFY ist eingeschaltet", "BREAK ist eingeschaltet", "BREAK ist ausgeschaltet",
                     "VERIFY ist ausgeschaltet"}},
        // Anything but ON or OFF is refused and changes nothing; the error level stays as it was.
        CommandCase{"AnythingElseIsRefused",
                    {{"A/S.BAT", dos_lines({"@ECHO OFF", "BREAK ON", "BREAK ONE", "BREAK ON OFF", "VERIFY 1",
                                            "BREAK", "VERIFY", "IF ERRORLEVEL 1 ECHO level"})}},
                    "S",
                    {"ON oder OFF angeben", "ON oder OFF angeben", "ON oder OFF angeben", "BREAK ist eingeschaltet",
                     "VERIFY ist ausgeschaltet"}},
        // An installer's opening lines go through without a word.
        CommandCase{"AnInstallersOpening",
                    {{"A/S.BAT", dos_lines({"@ECHO OFF", "BREAK ON", "VERIFY ON", "ECHO kopiert"})}},
                    "S",
                    {"kopiert"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornake
