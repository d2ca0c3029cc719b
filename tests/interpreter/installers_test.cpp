// SPDX-License-Identifier: GPL-2.0-or-later
// Installers written as DOS programs' installers were, run end to end: setup's dialogue hands
// over to the model's interpreter, which runs the disk's -.BAT with the two drive letters. Each
// leans on DOS 5's behaviour: ECHO:, MD, XCOPY with a target pattern, COPY A+B, PATH=, output
// sent to NUL:, error levels that internal commands leave alone, C:\ as a drive change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "setup/setup.h"
#include "tests/interpreter/command_case.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::dos_lines;
using test::FolderTree;
using Strings = std::vector<std::string>;

struct InstallerCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> disk;  // the floppy's files, -.BAT among them
  Strings screen_end;  // the last lines of the screen
  Strings c_drive;
  int status;
};

void PrintTo(const InstallerCase& c, std::ostream* os) { *os << c.name; }

const InstallerCase installers[] = {
    {"GameWithPatternAndJoinedData",
     {{"DATEN/GRAFIK.DAT", "bilder"}, {"DATEN/LEVEL/EINS.LVL", "1"}, {"DATEN/LEVEL/ZWEI.LVL", "2"},
      {"TEIL1.DAT", "erste Haelfte\x1A" "Rest des Sektors"}, {"TEIL2.DAT", "zweite Haelfte\x1A"},
      {"-.BAT", dos_lines({"@ECHO OFF", "ECHO:", "ECHO Installation von SPIEL nach %2:\\SPIEL", "ECHO:", "%2:\\",
                           "IF NOT EXIST %2:\\SPIEL\\NUL MD %2:\\SPIEL > NUL:", "CD \\SPIEL",
                           "XCOPY %1:\\DATEN\\*.* %2:\\SPIEL\\*.* /S > NUL:", "IF ERRORLEVEL 4 GOTO FEHLER",
                           "IF ERRORLEVEL 1 GOTO LEER",
                           "COPY %1:\\TEIL1.DAT+%1:\\TEIL2.DAT %2:\\SPIEL\\SPIEL.DAT > NUL",
                           "IF ERRORLEVEL 1 GOTO FEHLER", "PATH=C:\\DOS", "PATH=%PATH%;%2:\\SPIEL",
                           "ECHO @ECHO OFF> START.BAT", "ECHO PATH %PATH%>> START.BAT", "ECHO SPIEL>> START.BAT",
                           "ECHO \"Fertig | viel Spass\"", "EXIT 0", ":LEER", "ECHO Keine Daten.", "EXIT 3",
                           ":FEHLER", "ECHO Fehler beim Kopieren.", "EXIT 1"})}},
     {"", "Installation von SPIEL nach C:\\SPIEL", "", "\"Fertig | viel Spass\""},
     {"SPIEL/", "SPIEL/GRAFIK.DAT=bilder", "SPIEL/LEVEL/", "SPIEL/LEVEL/EINS.LVL=1", "SPIEL/LEVEL/ZWEI.LVL=2",
      "SPIEL/SPIEL.DAT=erste Haelftezweite Haelfte\x1A",
      "SPIEL/START.BAT=" + dos_lines({"@ECHO OFF", "PATH C:\\DOS;C:\\SPIEL", "SPIEL"})},
     0},
    // An optional part that is not on the disk: XCOPY says so in its error level, and the CD
    // after it leaves that level for the IF to see; a program that is not there leaves the
    // level of the COPY before it, so the installation goes on.
    {"DriverWithOptionalPartAndMissingTool",
     {{"TREIBER.SYS", "MZ\x1A\x01treiber"}, {"KOPF.TXT", "Liesmich\r\n\x1A"}, {"TEXT.TXT", "Text\r\n"},
      {"-.BAT", dos_lines({"@ECHO OFF", "ECHO.", "ECHO Treiberinstallation", "XCOPY %1:\\OPTION %2:\\TREIBER\\ /S > NUL",
                           "CD %1:\\", "IF ERRORLEVEL 1 ECHO Ohne Zusatzdateien.", "MD %2:\\TREIBER",
                           "COPY /B %1:\\TREIBER.SYS %2:\\TREIBER > NUL", "IF ERRORLEVEL 1 GOTO FEHLER",
                           "COPY %1:\\KOPF.TXT+%1:\\TEXT.TXT %2:\\TREIBER\\LIESMICH.TXT > NUL:",
                           "ECHO DEVICE=%2:\\TREIBER\\TREIBER.SYS> %2:\\TREIBER\\CONFIG.ADD",
                           "TYPE %2:\\TREIBER\\LIESMICH.TXT > LPT1", "PRUEFEN", "IF ERRORLEVEL 1 GOTO FEHLER",
                           "DIR %2:\\TREIBER /B /ON > %2:\\TREIBER\\INHALT.TXT", "ECHO Fertig.", "GOTO ENDE",
                           ":FEHLER", "ECHO Fehler.", ":ENDE"})}},
     {"", "Treiberinstallation", "Ohne Zusatzdateien.",
      "Kein Drucker angeschlossen: LPT1 kann nichts ausgeben", "Befehl oder Dateiname nicht gefunden", "Fertig."},
     {"TREIBER/", "TREIBER/CONFIG.ADD=DEVICE=C:\\TREIBER\\TREIBER.SYS\r\n",
      "TREIBER/INHALT.TXT=" + dos_lines({"CONFIG.ADD", "INHALT.TXT", "LIESMICH.TXT", "TREIBER.SYS"}),
      "TREIBER/LIESMICH.TXT=Liesmich\r\nText\r\n\x1A", "TREIBER/TREIBER.SYS=MZ\x1A\x01treiber"},
     0},
    // A target that is not there: XCOPY asks whether it is a file or a folder, and the
    // installer answers through a pipe, as installers for DOS 5 did.
    {"HelpFilesAnsweredThroughAPipe",
     {{"HILFE/INDEX.HLP", "index"}, {"HILFE/THEMEN.HLP", "themen"},
      {"-.BAT", dos_lines({"@ECHO OFF", "MD %2:\\PROG", "ECHO V| XCOPY %1:\\HILFE\\*.HLP %2:\\PROG\\HILFE > NUL",
                           "IF ERRORLEVEL 1 GOTO FEHLER", "ECHO Hilfe installiert.", "EXIT", ":FEHLER",
                           "ECHO Fehler.", "EXIT 1"})}},
     {"Hilfe installiert."},
     {"PROG/", "PROG/HILFE/", "PROG/HILFE/INDEX.HLP=index", "PROG/HILFE/THEMEN.HLP=themen"},
     0},
};

class Installers : public testing::TestWithParam<InstallerCase> {};

TEST_P(Installers, RunThroughSetupsHandOff) {
  const InstallerCase& c = GetParam();
  FolderTree disk("installer_disk");
  FolderTree c_drive("installer_c");
  for (const auto& [path, content] : c.disk) disk.add(path, content);
  ::unsetenv("COMSPEC");  // the model's own interpreter
  std::string name = "setup", display = "--display=none", keys = "--keys=1 a c j";
  std::string dos_dir = "--dos-dir=" + disk.root().string(), drive = "--drive=C:" + c_drive.root().string();
  char* argv[] = {name.data(), display.data(), keys.data(), dos_dir.data(), drive.data()};
  const host::ProgramDescription setup_program{"setup", "installer", &setup::requirements, &setup::setup_main};
  const int status = host::run_host(5, argv, setup_program);
  EXPECT_EQ(status, c.status);
  const Strings screen = test::screen_lines();
  ASSERT_GE(screen.size(), c.screen_end.size()) << testing::PrintToString(screen);
  EXPECT_EQ(Strings(screen.end() - static_cast<std::ptrdiff_t>(c.screen_end.size()), screen.end()), c.screen_end);
  EXPECT_EQ(c_drive.listing(""), c.c_drive);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, Installers, testing::ValuesIn(installers),
                         [](const testing::TestParamInfo<InstallerCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornake
