// SPDX-License-Identifier: GPL-2.0-or-later
// What batch files and users commonly write, through the model's command interpreter: pipes
// and redirections, devices, FOR, CALL, COMMAND /C, VER, IF EXIST, DIR and CHOICE; then the
// installer's hand-off of answers given with F1 and with Enter, to a host program named by
// COMSPEC and to the model's interpreter running the distribution disk's "-.BAT".
// A: is the folder "A" of a case (the DOS current directory), C: the folder "C".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/host.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"
#include "setup/setup.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;
using test::FolderTree;
using Strings = std::vector<std::string>;

std::string dos_lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (const auto l : lines) (s += l) += "\r\n";
  return s;
}

struct LanguageCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string command;
  Strings screen;
  Strings c_folder;
  int exit_code;
  int dos = 5;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

const std::string ue = "\x81", oe = "\x94", ae = "\x84";  // code page 437
const std::string delete_all = "Alle Dateien im Verzeichnis werden gel" + oe + "scht!";
const std::string no_file = "Datei nicht gefunden";

const LanguageCase cases[] = {
    {"OutputToANewFile",
     {{"A/X.TXT", "x"},
      {"A/R.BAT", dos_lines({"@ECHO OFF", "ECHO hallo> C:\\NEU.TXT", "ECHO mit Blank > c:\\blank.txt",
                             "TYPE X.TXT >C:\\KOPIE.TXT", "VER > C:\\VER.TXT", "ECHO ersetzt> C:\\NEU.TXT"})}},
     "R",
     {},
     {"BLANK.TXT=mit Blank \r\n", "KOPIE.TXT=x", "NEU.TXT=ersetzt\r\n", "VER.TXT=\r\nDOS Version 5.00\r\n"},
     0},
    {"AppendGoesOnOverTheEndOfFileByte",
     {{"C/LOG.TXT", "alt\r\n\x1A"},
      {"A/R.BAT", dos_lines({"@ECHO OFF", "ECHO eins>> C:\\LOG.TXT", "ECHO zwei >>C:\\LOG.TXT", "ECHO drei>>C:\\NEU.TXT"})}},
     "R",
     {},
     {"LOG.TXT=alt\r\neins\r\nzwei \r\n", "NEU.TXT=drei\r\n"},
     0},
    {"InputFromAFile",
     {{"A/JA.TXT", "J\r\n"}, {"C/ALT/A.TXT", "a"}, {"C/ALT/B.TXT", "b"},
      {"A/R.BAT", dos_lines({"@ECHO OFF", "DEL C:\\ALT\\*.* < JA.TXT", "PAUSE < NUL", "ECHO nie < FEHLT.TXT"})}},
     "R",
     {delete_all, "Sind Sie sicher (J/N)?J", "Weiter mit beliebiger Taste . . .", no_file},
     {"ALT/"},
     0},  // a file that cannot be read leaves the error level alone
    {"PipeFromABuiltInIntoABatchFile",
     {{"C/ALT/A.TXT", "a"}, {"A/LOESCHE.BAT", dos_lines({"@DEL C:\\ALT\\*.*", "@ECHO geloescht"})}},
     "ECHO J | CALL LOESCHE",
     {delete_all, "Sind Sie sicher (J/N)?J", "geloescht"},
     {"ALT/"},
     0},
    {"PipeFromABatchFileIntoABuiltIn",
     {{"C/ALT/A.TXT", "a"}, {"A/JA.BAT", dos_lines({"@ECHO OFF", "ECHO J"})},
      {"A/R.BAT", dos_lines({"@ECHO OFF", "CALL JA | DEL C:\\ALT\\*.*", "ECHO N|DEL C:\\*.*", "ECHO x |"})}},
     "R",
     {delete_all, "Sind Sie sicher (J/N)?J", delete_all, "Sind Sie sicher (J/N)?N", "Syntaxfehler"},
     {"ALT/"},
     0},
    {"NulConAndPrnInAnyFolder",
     {{"A/X.TXT", "x"}, {"A/SUB/", ""},
      {"A/R.BAT", dos_lines({"@ECHO OFF", "COPY X.TXT C:\\ > NUL", "TYPE X.TXT > SUB\\NUL.TXT", "MD C:\\NEU >nul",
                             "DIR > NUL", "PAUSE > NUL", "ECHO sichtbar > C:\\NEU\\CON", "ECHO papier > PRN",
                             "ECHO weg > C:\\FEHLT\\NUL", "COPY NUL C:\\NEU > NUL"})}},
     "R",
     {"sichtbar", "Kein Drucker angeschlossen: PRN kann nichts ausgeben", "Fehler beim Anlegen der Datei"},
     {"NEU/", "X.TXT=x"},
     1},
    {"DevicesInCopyAndType",
     {{"A/X.TXT", "x\r\n\x1Ay"}, {"A/TASTEN.TXT", "eins\r\nzwei\r\n\x1A"},
      {"A/R.BAT", dos_lines({"@ECHO OFF", "COPY X.TXT NUL", "COPY X.TXT CON", "COPY NUL C:\\LEER.TXT",
                             "COPY CON C:\\GETIPPT.TXT < TASTEN.TXT", "TYPE NUL", "TYPE PRN", "COPY X.TXT PRN",
                             "COPY NUL C:\\"})}},
     "R",
     // The lines COPY CON takes from redirected input are the text itself: they are not shown.
     {"        1 Datei(en) kopiert", "x", "        1 Datei(en) kopiert", "        1 Datei(en) kopiert",
      "        1 Datei(en) kopiert", "Kein Drucker angeschlossen: PRN kann nichts ausgeben",
      "Kein Drucker angeschlossen: PRN kann nichts ausgeben", "Zugriff verweigert", "        0 Datei(en) kopiert"},
     {"GETIPPT.TXT=eins\r\nzwei\r\n", "LEER.TXT="},
     1},
    {"ForWithWildcards",
     {{"A/SUB/EINS.TXT", "1"}, {"A/SUB/zwei.txt", "2"}, {"A/SUB/DREI.DAT", "3"}, {"A/SUB/UNTER.TXT/", ""},
      {"A/F.BAT", dos_lines({"@ECHO OFF", "FOR %%F IN (SUB\\*.TXT A:\\SUB\\*.DAT) DO COPY %%F C:\\ > NUL",
                             "FOR %%F IN (SUB\\*.TXT) DO ECHO %%F", "FOR %%F IN (*.XYZ) DO ECHO nie"})}},
     "F",
     {"SUB\\EINS.TXT", "SUB\\ZWEI.TXT"},
     {"DREI.DAT=3", "EINS.TXT=1", "ZWEI.TXT=2"},
     0},
    {"ForWithALiteralList",
     {{"A/F.BAT", dos_lines({"@ECHO OFF", "FOR %%x IN (eins,zwei drei) DO ECHO [%%x] %1", "FOR %%X IN () DO ECHO nie",
                             "FOR %%A IN (a) DO FOR %%B IN (b) DO ECHO nie", "FOR %%X (a) DO ECHO nie",
                             "FOR %%X IN (a) ECHO nie", "ECHO ON", "FOR %%X IN (1 2) DO REM %%X"})}},
     "F p",
     {"[eins] p", "[zwei] p", "[drei] p", "FOR kann nicht verschachtelt werden", "Syntaxfehler", "Syntaxfehler", "",
      "A>FOR %X IN (1 2) DO REM %X", "", "A>REM 1", "", "A>REM 2"},
     {},
     0},
    {"CallNestedTwoDeepWithArguments",
     {{"A/A.BAT", dos_lines({"@ECHO OFF", "ECHO A %0 %1", "CALL B b1 b2", "ECHO A zur" + ue + "ck %1", "CALL FEHLT",
                             "IF ERRORLEVEL 1 ECHO falsch", "CALL C.BAT > C:\\C.TXT", "ECHO A Ende"})},
      {"A/B.BAT", dos_lines({"ECHO B %0 %1 %2", "CALL C.BAT c1", "ECHO B zur" + ue + "ck %2"})},
      {"A/C.BAT", dos_lines({"ECHO C %0 %1"})}},
     "A a1",
     {"A A a1", "B B b1 b2", "C C.BAT c1", "B zur" + ue + "ck b2", "A zur" + ue + "ck a1",
      "Befehl oder Dateiname nicht gefunden", "A Ende"},
     {"C.TXT=C C.BAT\r\n"},
     0},  // CALL of a missing batch file leaves the error level alone
    {"ExitInACalledBatchEndsTheInterpreter",
     {{"A/A.BAT", dos_lines({"@CALL B", "@ECHO nie"})}, {"A/B.BAT", dos_lines({"@EXIT 6"})}},
     "A",
     {},
     {},
     6},
    {"CommandSlashC",
     {{"A/K.BAT", dos_lines({"@ECHO OFF", "COMMAND /C ECHO innen", "%COMSPEC% /C EXIT 7", "IF ERRORLEVEL 7 ECHO sieben",
                             "COMMAND /c SET X=1", "ECHO [%X%]", "a:\\command.com /C CALL B.BAT > C:\\B.TXT",
                             "COMMAND < C:\\B.TXT", "ECHO Stufe %1"})},
      {"A/B.BAT", dos_lines({"@ECHO ECHO aus der Datei"})}},
     "K",
     {"innen", "sieben", "[]", "A>ECHO aus der Datei", "aus der Datei", "", "A>", "Stufe"},
     {"B.TXT=ECHO aus der Datei\r\n"},
     0},
    {"Ver", {}, "VER", {"", "DOS Version 5.00"}, {}, 0},
    {"IfExistIsForFilesAndNulForFolders",
     {{"A/SUB/X.TXT", "x"},
      {"A/I.BAT", dos_lines({"@ECHO OFF", "IF EXIST SUB ECHO falsch", "IF EXIST SUB\\NUL ECHO Ordner",
                             "IF EXIST sub\\x.txt ECHO Datei", "IF EXIST SUB\\X.TXT\\NUL ECHO falsch",
                             "IF EXIST FEHLT\\NUL ECHO falsch", "IF NOT EXIST A:\\SUB ECHO keine Datei",
                             "IF EXIST SUB\\*.* ECHO Dateien", "IF EXIST NUL ECHO NUL"})}},
     "I",
     {"Ordner", "Datei", "keine Datei", "Dateien", "NUL"},
     {},
     0},
    {"DirOfASubfolder",
     {{"A/SUB/EINS.TXT", "1"}, {"A/SUB/UNTER/", ""}},
     "DIR SUB",
     {"", " Datentr" + ae + "ger in Laufwerk A hat keine Bezeichnung", " Verzeichnis von A:\\SUB", "",
      ".            <DIR>     06.04.92  12:00", "..           <DIR>     06.04.92  12:00",
      "EINS     TXT         1 06.04.92  12:00", "UNTER        <DIR>     06.04.92  12:00",
      "        4 Datei(en)           1 Byte"},
     {},
     0},
    {"ChoiceFromDos6",
     {{"A/ANTWORT.TXT", "xb"},
      {"A/W.BAT", dos_lines({"@ECHO OFF", "CHOICE /C:abc Weiter < ANTWORT.TXT", "IF ERRORLEVEL 2 ECHO zwei",
                             "IF ERRORLEVEL 3 ECHO falsch", "CHOICE /N /T:j,5 Sofort", "CHOICE /X", "CHOICE /C:ab /T:x,1"})}},
     "W",
     {"Weiter[A,B,C]?B", "zwei", "SofortJ", "Ung" + ue + "ltiger Schalter - /X", "Ung" + ue + "ltiger Schalter - /T:X"},
     {},
     255,
     6},
    {"NoChoiceBeforeDos6", {}, "CHOICE /C:ab", {"Befehl oder Dateiname nicht gefunden"}, {}, 1},
};

// Every entry of the tree gets one modification time, 6 April 1992 at noon (shown as UTC).
void set_all_times(const fs::path& root) {
  using namespace std::chrono;
  const auto noon = file_clock::from_sys(sys_seconds{sys_days{year{1992} / April / 6} + hours{12}});
  for (const auto& e : fs::recursive_directory_iterator(root)) fs::last_write_time(e.path(), noon);
  fs::last_write_time(root, noon);
}

// DIR's last line holds the host's free space: it is not compared.
Strings without_free_space(Strings lines) {
  std::erase_if(lines, [](const std::string& l) { return l.ends_with(" Byte frei"); });
  return lines;
}

// No pipe file is left anywhere.
bool no_pipe_file_left(const fs::path& root) {
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().starts_with(".vornake-pipe")) return false;
  return true;
}

class Language : public testing::TestWithParam<LanguageCase> {};

TEST_P(Language, ScreenFolderAndExitCode) {
  const LanguageCase& c = GetParam();
  FolderTree tree("language");
  tree.add("A/");
  tree.add("C/");
  for (const auto& [path, content] : c.files) tree.add(path, content);
  set_all_times(tree.root());
  const char* zone = std::getenv("TZ");
  const std::string saved_zone = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  pc::MachineConfig config;
  config.current_directory = (tree / "A").string();
  config.drives = {"C:" + (tree / "C").string()};
  config.dos_major = c.dos;
  pc::power_on(config, nullptr);
  const int exit_code = pc::run_command_interpreter(shell_command_tail(c.command));
  zone ? ::setenv("TZ", saved_zone.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(without_free_space(test::screen_lines()), c.screen);
  EXPECT_EQ(tree.listing("C"), c.c_folder);
  EXPECT_EQ(exit_code, c.exit_code);
  EXPECT_TRUE(no_pipe_file_left(tree.root()));
}

INSTANTIATE_TEST_SUITE_P(Interpreter, Language, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<LanguageCase>& param) { return param.param.name; });

// The hand-off of answers that are not letters. F1 gives the bytes 0 and 3Bh (";"); Enter
// gives a carriage return. A host program named by COMSPEC gets every byte an argument can
// hold; the model's interpreter ends the command at the carriage return, as DOS does.
struct HandOffCase {
  std::string name;
  std::string floppy_key;
  bool host_comspec;
  std::string arguments;  // what the host program got, each in brackets
  Strings screen_end;     // the model's interpreter: the last lines of the screen
  int exit_code;
  std::string standard_error;
};

void PrintTo(const HandOffCase& c, std::ostream* os) { *os << c.name; }

const std::string zero_note =
    " holds a zero byte, which a program argument cannot hold; it was left out\n";

const HandOffCase hand_offs[] = {
    {"F1ToAHostProgram", "F1", true, "[/C][-.BAT ; C]", {}, 0, zero_note},
    {"EnterToAHostProgram", "Enter", true, "[/C][-.BAT \r C]", {}, 0, ""},
    {"F1ToTheModelsInterpreter", "F1", false, "",
     {std::string("Auf Laufwerk ") + '\0' + ": fehlt \\VORNAKE oder TITEL.DAT.", "Die Installation wurde nicht begonnen."}, 3, ""},
    {"EnterToTheModelsInterpreter", "Enter", false, "",
     {"Aufruf: -.BAT Quellaufwerk Ziellaufwerk, zum Beispiel -.BAT A C"}, 2, ""},
};

class HandOff : public testing::TestWithParam<HandOffCase> {};

TEST_P(HandOff, EveryByteTheReceiverCanHold) {
  const HandOffCase& c = GetParam();
  FolderTree c_drive("handoff_c");
  FolderTree bin("handoff_bin");
  const fs::path program = bin / "cmd";
  const fs::path arguments_file = bin / "arguments";
  bin.add("cmd", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + arguments_file.string() + "\"\n");
  ::chmod(program.c_str(), 0755);
  if (c.host_comspec)
    ::setenv("COMSPEC", program.c_str(), 1);
  else
    ::unsetenv("COMSPEC");
  std::string keys = "--keys=1 " + c.floppy_key + " c j";
  std::string dos_dir = "--dos-dir=" + (fs::path(VORNAKE_SOURCE_DIR) / "disk").string();
  std::string drive = "--drive=C:" + c_drive.root().string();
  std::string name = "setup", display = "--display=none";
  char* argv[] = {name.data(), display.data(), keys.data(), dos_dir.data(), drive.data()};
  const host::ProgramDescription setup_program{"setup", "installer", &setup::requirements, &setup::setup_main};
  testing::internal::CaptureStderr();
  const int status = host::run_host(5, argv, setup_program);
  const std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("COMSPEC");

  EXPECT_EQ(status, c.exit_code);
  EXPECT_EQ(bin.read("arguments"), c.arguments);
  EXPECT_EQ(err, c.standard_error.empty() ? "" : "the command for \"" + program.string() + "\"" + c.standard_error);
  if (!c.host_comspec) {
    const Strings screen = test::screen_lines();
    ASSERT_GE(screen.size(), c.screen_end.size());
    EXPECT_EQ(Strings(screen.end() - static_cast<std::ptrdiff_t>(c.screen_end.size()), screen.end()), c.screen_end);
    EXPECT_EQ(c_drive.listing(""), Strings{});
  }
}

INSTANTIATE_TEST_SUITE_P(Interpreter, HandOff, testing::ValuesIn(hand_offs),
                         [](const testing::TestParamInfo<HandOffCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vornake
