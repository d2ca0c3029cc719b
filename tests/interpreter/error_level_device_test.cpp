// SPDX-License-Identifier: GPL-2.0-or-later
// DOS 5's error levels, devices, ECHO's punctuation forms, quoted pipe signs and drive changes,
// each row saying what DOS 5 does as its documentation describes it.
#include <gtest/gtest.h>

#include "tests/interpreter/command_case.h"

namespace vornake {
namespace {

using test::CommandCase;
using test::dos_lines;
using test::ue;

// The error level after one command: a program leaves 3 first ("COMMAND /C EXIT 3"), then the
// command runs with its output sent to NUL; a batch file without EXIT ends with the error
// level it has, so the exit code is the level the command left.
CommandCase level_after(std::string name, std::string command, int level, std::vector<std::string> c_folder = {},
                        std::vector<std::string> screen = {}) {
  return {std::move(name),
          {{"A/X.TXT", "x"}, {"A/SUB/", ""}, {"A/SPIEL.EXE", "MZ"}, {"A/LEER.BAT", "@REM\r\n"},
           {"A/L.BAT", dos_lines({"@ECHO OFF", "COMMAND /C EXIT 3", command + " > NUL"})}},
          "L",
          std::move(screen),
          std::move(c_folder),
          level,
          {}};
}

class ErrorLevels : public testing::TestWithParam<CommandCase> {};
TEST_P(ErrorLevels, AfterEachCommand) { test::run_command_case(GetParam()); }

// DOS 5's internal commands leave the error level as the last program left it; only
// programs set it (XCOPY 0 to 5, COMMAND its EXIT number). COPY setting 0 or 1 is this
// interpreter's documented extension, which the disk's -.BAT relies on.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, ErrorLevels,
    testing::Values(level_after("CdThatWorks", "CD SUB", 3), level_after("CdThatFails", "CD FEHLT", 3),
                    level_after("MdThatWorks", "MD C:\\NEU", 3, {"NEU/"}), level_after("MdThatFails", "MD SUB", 3),
                    level_after("RdThatFails", "RD FEHLT", 3), level_after("Echo", "ECHO x", 3),
                    level_after("Set", "SET X=1", 3), level_after("TypeThatFails", "TYPE FEHLT", 3),
                    level_after("DelThatFails", "DEL FEHLT", 3), level_after("RenThatFails", "REN FEHLT Y", 3),
                    level_after("Dir", "DIR", 3), level_after("DirThatFails", "DIR FEHLT", 3),
                    level_after("Ver", "VER", 3), level_after("Rem", "REM x", 3), level_after("Cls", "CLS", 3),
                    level_after("DriveChange", "C:", 3), level_after("BadDriveChange", "Q:", 3),
                    level_after("MissingProgram", "FORMAT C:", 3), level_after("ProgramThatCannotRun", "SPIEL", 3),
                    level_after("CallOfAMissingBatchFile", "CALL FEHLT", 3),
                    level_after("CallOfABatchFile", "CALL LEER", 3), level_after("For", "FOR %%F IN (1) DO REM", 3),
                    level_after("RedirectionThatFails", "ECHO x < FEHLT", 3, {}, {"Datei nicht gefunden"}),
                    level_after("CopyThatWorks", "COPY X.TXT C:\\", 0, {"X.TXT=x"}), level_after("CopyThatFails", "COPY FEHLT C:\\", 1),
                    level_after("XcopyThatWorks", "XCOPY X.TXT C:\\", 0, {"X.TXT=x"}),
                    level_after("XcopyFindingNothing", "XCOPY *.DAT C:\\", 1),
                    level_after("XcopyWithABadSource", "XCOPY FEHLT\\*.* C:\\", 4),
                    level_after("CommandWithExit", "COMMAND /C EXIT 7", 7),
                    // Typed as the "/C" command itself, a name that runs nothing ends the interpreter with 1,
                    // so setup learns that nothing was done.
                    CommandCase{"MissingProgramAsTheWholeCommand", {}, "FEHLT", {"Befehl oder Dateiname nicht gefunden"}, {}, 1, {}},
                    // A batch file that ran, called or not, ends with its error level.
                    CommandCase{"MissingProgramInACalledBatchFile",
                                {{"A/B.BAT", "@FEHLT\r\n"}}, "CALL B", {"Befehl oder Dateiname nicht gefunden"}, {}, 0, {}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

class Devices : public testing::TestWithParam<CommandCase> {};
TEST_P(Devices, WithAndWithoutColonInAnyFolder) { test::run_command_case(GetParam()); }

const std::string no_lpt1 = "Kein Drucker angeschlossen: LPT1 kann nichts ausgeben";
const std::string copied_0 = "        0 Datei(en) kopiert", copied_1 = "        1 Datei(en) kopiert";

// In DOS 5 a device name is the device in every folder, in any case, with any extension and
// with or without a colon after it: no file of that name is ever made. Its folder must be
// there ("C:\FEHLT\NUL" is how a batch file asks whether C:\FEHLT is a folder).
INSTANTIATE_TEST_SUITE_P(
    Interpreter, Devices,
    testing::Values(
        CommandCase{"NulWithAColonRunsTheCommand",
                    {{"A/D.BAT", dos_lines({"@ECHO OFF", "MD C:\\NEU > NUL:", "ECHO weg >nul:", "DIR >> Nul:",
                                            "ECHO x > C:\\NEU\\NUL.TXT:"})}},
                    "D", {}, {"NEU/"}},
        CommandCase{"PrintersAreNoFiles",
                    {{"A/X.TXT", "x"}, {"C/SUB/", ""},
                     {"A/D.BAT", dos_lines({"@ECHO OFF", "TYPE X.TXT > LPT1", "ECHO x > C:\\SUB\\lpt2.txt",
                                            "ECHO x >> LPT3:", "ECHO x > PRN"})}},
                    "D",
                    {no_lpt1, "Kein Drucker angeschlossen: LPT2 kann nichts ausgeben",
                     "Kein Drucker angeschlossen: LPT3 kann nichts ausgeben",
                     "Kein Drucker angeschlossen: PRN kann nichts ausgeben"},
                    {"SUB/"}},
        CommandCase{"SerialPortsAreNoFiles",
                    {{"A/D.BAT", dos_lines({"@ECHO OFF", "ECHO x > COM1", "ECHO x > C:\\com4.log", "ECHO x > AUX:",
                                            "ECHO x > CLOCK$", "TYPE COM2 > C:\\LEER.TXT"})}},
                    "D",
                    {"Kein Ger" + test::ae + "t angeschlossen: COM1 kann nichts ausgeben",
                     "Kein Ger" + test::ae + "t angeschlossen: COM4 kann nichts ausgeben",
                     "Kein Ger" + test::ae + "t angeschlossen: AUX kann nichts ausgeben"},
                    {"LEER.TXT=Kein Ger" + test::ae + "t angeschlossen: COM2 kann nichts ausgeben\r\n"}},
        CommandCase{"CopyOntoAndFromDevices",
                    {{"A/X.TXT", "x"},
                     {"A/D.BAT", dos_lines({"@ECHO OFF", "COPY X.TXT LPT1:", "COPY X.TXT NUL:", "COPY NUL: C:\\LEER.TXT",
                                            "COPY X.TXT C:\\lpt1.dat"})}},
                    "D", {no_lpt1, copied_1, copied_1, no_lpt1}, {"LEER.TXT="}, 1},
        CommandCase{"ExistForDevices",
                    {{"A/SUB/", ""},
                     {"A/D.BAT", dos_lines({"@ECHO OFF", "IF EXIST LPT1 ECHO LPT1", "IF EXIST SUB\\COM1.TXT ECHO COM1",
                                            "IF EXIST NUL: ECHO NUL", "IF EXIST FEHLT\\NUL ECHO falsch",
                                            "IF EXIST SUB\\CON ECHO CON"})}},
                    "D", {"LPT1", "COM1", "NUL", "CON"}, {}},
        CommandCase{"AFileOfADeviceNameInAFolderThatIsNotThere",
                    {}, "ECHO x > C:\\FEHLT\\LPT1", {"Fehler beim Anlegen der Datei"}, {}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

class EchoForms : public testing::TestWithParam<CommandCase> {};
TEST_P(EchoForms, PunctuationAfterTheName) { test::run_command_case(GetParam()); }

// DOS 5 documents "ECHO." for an empty line; it takes the other punctuation that ends a
// command name the same way (ECHO: ECHO/ ECHO\ ECHO[ ECHO] ECHO+): the character itself is
// not shown, the text after it is, even "ON" or "OFF". ECHO alone, or with blanks only,
// tells whether ECHO is on.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, EchoForms,
    testing::Values(
        CommandCase{"EmptyLines",
                    {{"A/E.BAT", dos_lines({"@ECHO OFF", "ECHO eins", "ECHO.", "ECHO:", "ECHO/", "ECHO\\", "ECHO[",
                                            "ECHO]", "ECHO+", "echo:", "ECHO zwei"})}},
                    "E", {"eins", "", "", "", "", "", "", "", "", "zwei"}},
        CommandCase{"TextAfterThePunctuation",
                    {{"A/E.BAT", dos_lines({"@ECHO OFF", "ECHO.Punkt", "ECHO:Doppelpunkt", "ECHO/Schr" + ue + "gstrich",
                                            "ECHO:OFF", "ECHO. ON", "ECHO[x]", "ECHO  ", "ECHO:"})}},
                    "E", {"Punkt", "Doppelpunkt", "Schr" + ue + "gstrich", "OFF", " ON", "x]", "ECHO ist ausgeschaltet"}},
        CommandCase{"EchoColonWithEchoOn",
                    {{"A/E.BAT", dos_lines({"ECHO:", "@ECHO OFF"})}},
                    "E", {"", "A>ECHO:"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

class QuotedSigns : public testing::TestWithParam<CommandCase> {};
TEST_P(QuotedSigns, AreText) { test::run_command_case(GetParam()); }

// Between double quotes "|", "<" and ">" are text, not a pipe or a redirection; outside them
// on the same line they still count.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, QuotedSigns,
    testing::Values(
        CommandCase{"PipeAndRedirectionSigns",
                    {{"A/Q.BAT", dos_lines({"@ECHO OFF", "ECHO \"a|b\"", "ECHO \"x > y\" und \"<z>\"",
                                            "ECHO \"a|b\" > C:\\Q.TXT", "IF \"a<b\"==\"a<b\" ECHO gleich"})}},
                    "Q",
                    {"\"a|b\"", "\"x > y\" und \"<z>\"", "gleich"},
                    {"Q.TXT=\"a|b\" \r\n"}},
        CommandCase{"AnOpenQuoteRunsToTheEndOfTheLine",
                    {{"A/Q.BAT", dos_lines({"@ECHO \"a > C:\\R.TXT | b"})}}, "Q", {"\"a > C:\\R.TXT | b"}, {}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

class DriveChange : public testing::TestWithParam<CommandCase> {};
TEST_P(DriveChange, WithATrailingBackslash) { test::run_command_case(GetParam()); }

// "C:" makes C: the current drive. Installers also write "C:\" on a line of its own; it is
// taken as the same drive change, the drive keeping its current directory ("C:\SUB" and the
// like are names of programs, not drive changes).
INSTANTIATE_TEST_SUITE_P(
    Interpreter, DriveChange,
    testing::Values(CommandCase{"AsInstallersWriteIt",
                                {{"C/SUB/", ""},
                                 {"A/D.BAT", dos_lines({"@ECHO OFF", "CD C:\\SUB", "C:\\", "CD", "a:\\", "CD", "Q:\\",
                                                        "C:\\SUB"})}},
                                "D",
                                {"C:\\SUB", "A:\\", "Ung" + ue + "ltige Laufwerksangabe",
                                 "Befehl oder Dateiname nicht gefunden"},
                                {"SUB/"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornake
