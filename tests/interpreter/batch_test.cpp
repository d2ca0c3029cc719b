// SPDX-License-Identifier: GPL-2.0-or-later
// The model's command interpreter running batch files: each case lays out the drives' folders,
// runs one command through "/C" and compares the screen, the C: folder and the exit code.
// A: is the folder "A" of the case (the DOS current directory), C: the folder "C".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::FolderTree;

struct BatchCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string command;
  std::vector<std::string> screen;
  std::vector<std::string> c_folder;
  int exit_code;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

std::string dos_lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (const auto l : lines) (s += l) += "\r\n";
  return s;
}

const std::string ue = "\x81";  // u umlaut in code page 437

const BatchCase cases[] = {
    {"Parameters",
     {{"A/-.BAT", dos_lines({"@ECHO OFF", "ECHO [%0] [%1] [%2] [%3] 100%% %ZIEL%"})}},
     "-.BAT A C",
     {"[-.BAT] [A] [C] [] 100% C:\\SPIEL"},
     {},
     0},
    {"ShiftAndGotoLoopFindTheBatchInAnyCase",
     {{"A/schleife.bat", dos_lines({"@ECHO OFF", ":NOCHMAL", "IF \"%1\"==\"\" GOTO ENDE", "ECHO %1", "SHIFT",
                                    "GOTO nochmal", ":ENDE", "ECHO FERTIG"})}},
     "Schleife x y z",
     {"x", "y", "z", "FERTIG"},
     {},
     0},
    {"IfForms",
     {{"A/DA.TXT", "da"},
      {"A/SUB/", ""},
      {"A/T.BAT", dos_lines({"@ECHO OFF", "IF EXIST DA.TXT ECHO 1", "IF NOT EXIST WEG.TXT ECHO 2", "IF EXIST *.TXT ECHO 3",
                             "IF EXIST \\SUB\\NUL ECHO 4", "IF EXIST WEG.TXT ECHO falsch", "IF a==A ECHO falsch",
                             "IF NOT a==A ECHO 5", "IF \"%1\" == \"x\" ECHO 6", "COPY WEG.TXT NUL", "IF ERRORLEVEL 1 ECHO 7",
                             "IF ERRORLEVEL 2 ECHO falsch", "IF NOT ERRORLEVEL 2 ECHO 8", "IF %2==x ECHO falsch"})}},
     "T.BAT x",
     {"1", "2", "3", "4", "5", "6", "Datei nicht gefunden", "        0 Datei(en) kopiert", "7", "8", "Syntaxfehler"},
     {},
     1},
    {"EchoOnShowsEachCommandAfterThePrompt",
     {{"A/E.BAT", dos_lines({"ECHO Hallo", "REM nichts", "@ECHO.", "ECHO", "ECHO OFF", "ECHO"})}},
     "E",
     {"", "A>ECHO Hallo", "Hallo", "", "A>REM nichts", "", "", "A>ECHO", "ECHO ist eingeschaltet", "",
      "A>ECHO OFF", "ECHO ist ausgeschaltet"},
     {},
     0},
    {"SetAndEnvironmentValues",
     {{"A/S.BAT", dos_lines({"@ECHO OFF", "SET wert=eins", "ECHO %WERT%/%wert%/%NICHTS%/", "SET WERT=", "ECHO %WERT%/"})}},
     "S",
     {"eins/eins//", "/"},
     {},
     0},
    {"CopyWildcardsIntoAFolderKeepsDosNames",
     {{"A/X.TXT", "x"}, {"A/y.txt", "y"}, {"A/Z.DAT", "z"}, {"C/ZIEL/", ""}},
     "COPY *.TXT C:\\ZIEL",
     {"A:\\X.TXT", "A:\\Y.TXT", "        2 Datei(en) kopiert"},
     {"ZIEL/", "ZIEL/X.TXT=x", "ZIEL/Y.TXT=y"},
     0},
    {"CopyJoinsSourcesAndMapsPatterns",
     {{"A/X.TXT", "x"}, {"A/Z.DAT", "z"},
      {"A/J.BAT", dos_lines({"@COPY X.TXT + Z.DAT C:\\XZ.TXT", "@COPY A:*.* C:*.BAK"})}},
     "J",
     {"A:\\X.TXT", "A:\\Z.DAT", "        1 Datei(en) kopiert", "A:\\J.BAT", "A:\\X.TXT", "A:\\Z.DAT",
      "        3 Datei(en) kopiert"},
     {"J.BAK=" + dos_lines({"@COPY X.TXT + Z.DAT C:\\XZ.TXT", "@COPY A:*.* C:*.BAK"}), "X.BAK=x", "XZ.TXT=xz\x1A",  // joined: a text copy
      "Z.BAK=z"},
     0},
    {"CopyOntoItselfIsRefused",
     {{"A/X.TXT", "x"}, {"A/K.BAT", dos_lines({"@COPY X.TXT", "@COPY x.txt B:\\X.TXT"})}},
     "K",
     {"Datei kann nicht auf sich selbst kopiert werden", "        0 Datei(en) kopiert",
      "Datei kann nicht auf sich selbst kopiert werden", "        0 Datei(en) kopiert"},
     {},
     1},
    {"XcopyWithEmptyFolders",
     {{"A/SRC/EINS.TXT", "1"}, {"A/SRC/UNTER/ZWEI.TXT", "2"}, {"A/SRC/LEER/", ""}},
     "XCOPY A:\\SRC C:\\DST\\ /S /E",  // "\\": a folder, so XCOPY need not ask
     {"Quelldatei(en) werden gelesen...", "", "A:\\SRC\\EINS.TXT", "A:\\SRC\\UNTER\\ZWEI.TXT",
      "        2 Datei(en) kopiert"},
     {"DST/", "DST/EINS.TXT=1", "DST/LEER/", "DST/UNTER/", "DST/UNTER/ZWEI.TXT=2"},
     0},
    {"XcopySubfoldersWithoutEmptyOnes",
     {{"A/SRC/EINS.TXT", "1"}, {"A/SRC/UNTER/ZWEI.TXT", "2"}, {"A/SRC/LEER/", ""}},
     "XCOPY SRC\\*.TXT C:\\DST\\ /S",
     {"Quelldatei(en) werden gelesen...", "", "A:\\SRC\\EINS.TXT", "A:\\SRC\\UNTER\\ZWEI.TXT",
      "        2 Datei(en) kopiert"},
     {"DST/", "DST/EINS.TXT=1", "DST/UNTER/", "DST/UNTER/ZWEI.TXT=2"},
     0},
    {"XcopyIntoItsOwnTreeIsRefused",
     {{"A/SRC/EINS.TXT", "1"}},
     "XCOPY A:\\SRC B:\\SRC\\KOPIE\\ /S",
     {"Zyklische Kopie kann nicht ausgef" + ue + "hrt werden"},
     {},
     4},
    {"XcopyFindingNothing",
     {{"A/SRC/", ""}},
     "XCOPY A:\\SRC\\*.DAT C:\\",
     {"Quelldatei(en) werden gelesen...", "", "Datei nicht gefunden - A:\\SRC\\*.DAT", "        0 Datei(en) kopiert"},
     {},
     1},
    {"NoPathLeavesItsDrive",
     {{"GEHEIM.TXT", "geheim"},
      {"A/DRAUSSEN.TXT", "-> ../GEHEIM.TXT"},
      {"A/HINAUS", "-> .."},
      {"A/SUB/", ""},
      {"A/L.BAT", dos_lines({"@ECHO OFF", "CD ..", "CD", "TYPE ..\\GEHEIM.TXT", "TYPE DRAUSSEN.TXT",
                             "COPY SUB\\..\\..\\GEHEIM.TXT C:\\", "CD HINAUS", "XCOPY A:\\ C:\\ALLES\\ /S",
                             "CD SUB", "TYPE ..\\..\\GEHEIM.TXT"})}},
     "L",
     {"Ung" + ue + "ltiges Verzeichnis", "A:\\", "Datei nicht gefunden", "Datei nicht gefunden",
      "Datei nicht gefunden", "        0 Datei(en) kopiert", "Ung" + ue + "ltiges Verzeichnis",
      "Quelldatei(en) werden gelesen...", "", "A:\\L.BAT", "        1 Datei(en) kopiert", "Datei nicht gefunden"},
     {"ALLES/", "ALLES/L.BAT=" + dos_lines({"@ECHO OFF", "CD ..", "CD", "TYPE ..\\GEHEIM.TXT", "TYPE DRAUSSEN.TXT",
                                          "COPY SUB\\..\\..\\GEHEIM.TXT C:\\", "CD HINAUS",
                                          "XCOPY A:\\ C:\\ALLES\\ /S", "CD SUB", "TYPE ..\\..\\GEHEIM.TXT"})},
     0},  // the failed COPY set 1, the XCOPY after it 0; CD and TYPE leave it
    {"UnknownCommandsAndDosPrograms",
     {{"A/SPIEL.EXE", "MZ"}, {"A/U.BAT", dos_lines({"@ECHO OFF", "FORMAT C:", "SPIEL", "ECHO weiter"})}},
     "U",
     {"Befehl oder Dateiname nicht gefunden", "Befehl oder Dateiname nicht gefunden", "weiter"},
     {},
     0},  // a program that is not found leaves the error level alone
    {"FolderAndFileCommands",
     {{"A/X.TXT", "inhalt"},
      {"A/F.BAT", dos_lines({"@ECHO OFF", "MD C:\\NEU", "MD C:\\NEU", "COPY X.TXT C:\\NEU", "REN C:\\NEU\\X.TXT *.BAK",
                             "TYPE C:\\NEU\\X.BAK", "ECHO.", "RD C:\\NEU", "DEL C:\\NEU\\*.BAK", "RD C:\\NEU",
                             "DEL C:\\NEU\\X.BAK", "MD C:\\BLEIBT", "COPY X.TXT C:\\BLEIBT\\Y.TXT",
                             "REN C:\\BLEIBT\\Y.TXT Z.TXT"})}},
     "F",
     {"Verzeichnis kann nicht erstellt werden", "        1 Datei(en) kopiert", "inhalt",
      "Ung" + ue + "ltiger Pfad, kein Verzeichnis oder", "Verzeichnis nicht leer", "Pfad nicht gefunden",
      "        1 Datei(en) kopiert"},
     {"BLEIBT/", "BLEIBT/Z.TXT=inhalt"},
     0},
    {"DriveChanges",
     {{"A/D.BAT", dos_lines({"@ECHO OFF", "C:", "CD", "MD SUB", "CD SUB", "CD", "CD A:", "Q:"})}},
     "D",
     {"C:\\", "C:\\SUB", "A:\\", "Ung" + ue + "ltige Laufwerksangabe"},
     {"SUB/"},
     0},  // a drive change, good or bad, leaves the error level alone
    {"MissingLabelEndsTheBatch",
     {{"A/G.BAT", dos_lines({"@GOTO NIRGENDS", "@ECHO nie"})}},
     "G",
     {"Sprungmarke nicht gefunden"},
     {},
     0},
    {"GotoTakesTheFirstLabelOfItsNameCutToEightLetters",
     {{"A/G.BAT", dos_lines({"@ECHO OFF", "GOTO Sprungmarke2", ":SPRUNGMA", "ECHO erste", "GOTO %1", ":sprungmarke",
                             "ECHO nie", "  :ende und mehr", "ECHO ende", "GOTO :SCHLUSS", ":ENDE", "ECHO nie",
                             ":schluss"})}},
     "G ende",
     {"erste", "ende"},
     {},
     0},
    {"ALineRunAgainFollowsTheEchoSwitchOfTheMoment",
     {{"A/W.BAT", dos_lines({"@ECHO OFF", ":L", "ECHO eins", "IF \"%N%\"==\"x\" GOTO E", "SET N=x", "ECHO ON", "GOTO L",
                             ":E", "@ECHO zwei"})}},
     "W",
     {"eins", "", "A>GOTO L", "", "A>ECHO eins", "eins", "", "A>IF \"x\"==\"x\" GOTO E", "zwei"},
     {},
     0},
    {"ExitEndsWithItsNumber",
     {{"A/X.BAT", dos_lines({"@EXIT 42", "@ECHO nie"})}},
     "x",
     {},
     {},
     42},
    {"BatchWithoutEndOfLineAndEndOfFileByte",
     {{"A/Z.BAT", "@ECHO eins\r\n@ECHO zwei\x1A@ECHO nie"}},
     "Z.bat",
     {"eins", "zwei"},
     {},
     0},
};

class Batch : public testing::TestWithParam<BatchCase> {};

TEST_P(Batch, ScreenFolderAndExitCode) {
  const BatchCase& c = GetParam();
  FolderTree tree("batch");
  tree.add("A/");
  tree.add("C/");
  for (const auto& [path, content] : c.files) tree.add(path, content);
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  config.environment = {"ZIEL=C:\\SPIEL"};
  pc::power_on(config, nullptr);
  const int exit_code = pc::run_command_interpreter(shell_command_tail(c.command));
  EXPECT_EQ(test::screen_lines(), c.screen);
  EXPECT_EQ(tree.listing("C"), c.c_folder);
  EXPECT_EQ(exit_code, c.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, Batch, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<BatchCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vornake
