// SPDX-License-Identifier: GPL-2.0-or-later
// XCOPY's targets, its file-or-folder question and /P, and DEL /P, as DOS 5 documents them.
// The questions are answered by typed keys (a key script) or by piped input.
#include <gtest/gtest.h>

#include "tests/interpreter/command_case.h"

namespace vornake {
namespace {

using test::CommandCase;
using test::dos_lines;
using test::ue;

const std::string reading = "Quelldatei(en) werden gelesen...";
std::string copied(int n) { return "        " + std::to_string(n) + " Datei(en) kopiert"; }
const std::vector<std::string> asked_about_neu = {"Gibt C:\\NEU einen Dateinamen", "oder Verzeichnisnamen auf dem Ziel an"};
std::vector<std::string> lines(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::pair<std::string, std::string>> source_tree = {
    {"A/SRC/EINS.TXT", "1"}, {"A/SRC/ZWEI.DAT", "2"}, {"A/SRC/UNTER/DREI.TXT", "3"}};

class Xcopy : public testing::TestWithParam<CommandCase> {};
TEST_P(Xcopy, TargetsQuestionsAndErrorLevels) { test::run_command_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Interpreter, Xcopy,
    testing::Values(
        // A target with wildcards names the folder the files go to (made when it is not there)
        // and the names they get there.
        CommandCase{"TargetPatternCopiesIntoItsFolder", source_tree, "XCOPY A:\\SRC\\*.* C:\\DIR\\*.* /S",
                    {reading, "", "A:\\SRC\\EINS.TXT", "A:\\SRC\\ZWEI.DAT", "A:\\SRC\\UNTER\\DREI.TXT", copied(3)},
                    {"DIR/", "DIR/EINS.TXT=1", "DIR/UNTER/", "DIR/UNTER/DREI.TXT=3", "DIR/ZWEI.DAT=2"}},
        CommandCase{"TargetPatternRenames", source_tree, "XCOPY A:\\SRC\\*.TXT C:\\BAK\\*.ALT",
                    {reading, "", "A:\\SRC\\EINS.TXT", copied(1)}, {"BAK/", "BAK/EINS.ALT=1"}},
        // A target that is not there and does not end in "\": DOS 5 asks whether it names a
        // file or a folder, and waits for D or V (any other key is passed over).
        CommandCase{"QuestionAnsweredWithAFolder", source_tree, "XCOPY A:\\SRC C:\\NEU /S",
                    lines(asked_about_neu, {"(D = Datei, V = Verzeichnis)?V", reading, "", "A:\\SRC\\EINS.TXT",
                                            "A:\\SRC\\ZWEI.DAT", "A:\\SRC\\UNTER\\DREI.TXT", copied(3)}),
                    {"NEU/", "NEU/EINS.TXT=1", "NEU/UNTER/", "NEU/UNTER/DREI.TXT=3", "NEU/ZWEI.DAT=2"}, 0, "xv"},
        CommandCase{"QuestionAnsweredWithAFile", source_tree, "XCOPY A:\\SRC\\EINS.TXT C:\\NEU",
                    lines(asked_about_neu, {"(D = Datei, V = Verzeichnis)?D", reading, "", "A:\\SRC\\EINS.TXT", copied(1)}),
                    {"NEU=1"}, 0, "D"},
        CommandCase{"QuestionAnsweredFromPipedInput",
                    {{"A/SRC/EINS.TXT", "1"}, {"A/V.TXT", "v\r\n"},
                     {"A/X.BAT", dos_lines({"@ECHO OFF", "XCOPY A:\\SRC C:\\NEU < V.TXT", "ECHO V| XCOPY A:\\SRC C:\\ZWEI"})}},
                    "X",
                    lines(lines(asked_about_neu, {"(D = Datei, V = Verzeichnis)?V", reading, "", "A:\\SRC\\EINS.TXT", copied(1),
                                                  "Gibt C:\\ZWEI einen Dateinamen", "oder Verzeichnisnamen auf dem Ziel an"}),
                          {"(D = Datei, V = Verzeichnis)?V", reading, "", "A:\\SRC\\EINS.TXT", copied(1)}),
                    {"NEU/", "NEU/EINS.TXT=1", "ZWEI/", "ZWEI/EINS.TXT=1"}},
        // No answer can come (the input has ended): nothing is copied, error level 4.
        CommandCase{"QuestionWithoutAnAnswer", source_tree, "XCOPY A:\\SRC C:\\NEU",
                    lines(asked_about_neu, {"(D = Datei, V = Verzeichnis)?"}), {}, 4},
        // /P asks before each file: J copies it, N passes it over; Ctrl-C ends XCOPY with 2.
        CommandCase{"EachFileAskedWithP", source_tree, "XCOPY A:\\SRC C:\\DST\\ /P /S",
                    {reading, "", "A:\\SRC\\EINS.TXT (J/N)?J", "A:\\SRC\\ZWEI.DAT (J/N)?N", "A:\\SRC\\UNTER\\DREI.TXT (J/N)?J",
                     copied(2)},
                    {"DST/", "DST/EINS.TXT=1", "DST/UNTER/", "DST/UNTER/DREI.TXT=3"}, 0, "jqnJ"},
        CommandCase{"EveryFileRefusedWithP", source_tree, "XCOPY A:\\SRC\\*.* C:\\DST\\ /P",
                    {reading, "", "A:\\SRC\\EINS.TXT (J/N)?N", "A:\\SRC\\ZWEI.DAT (J/N)?N", copied(0)}, {"DST/"}, 0, "nn"},
        CommandCase{"CtrlCEndsXcopy", source_tree, "XCOPY A:\\SRC C:\\DST\\ /P",
                    {reading, "", "A:\\SRC\\EINS.TXT (J/N)?^C"}, {"DST/"}, 2, "\x03"},
        // /D:date copies the files written on that day or later (the case's files: 6.4.92).
        CommandCase{"SinceADate",
                    {{"A/SRC/EINS.TXT", "1"},
                     {"A/D.BAT", dos_lines({"@ECHO OFF", "XCOPY A:\\SRC C:\\NEU\\ /D:7.4.92", "IF ERRORLEVEL 1 ECHO keine",
                                            "XCOPY A:\\SRC C:\\NEU\\ /D:06.04.1992"})}},
                    "D",
                    {reading, "", "Datei nicht gefunden - A:\\SRC", "        0 Datei(en) kopiert", "keine", reading, "",
                     "A:\\SRC\\EINS.TXT", copied(1)},
                    {"NEU/", "NEU/EINS.TXT=1"}},
        // DOS 5's XCOPY switches are /A /D:date /E /M /P /S /V /W; any other is refused (4).
        CommandCase{"UnknownSwitch", source_tree, "XCOPY A:\\SRC C:\\ /S /Y", {"Ung" + ue + "ltiger Schalter - /Y"}, {}, 4},
        CommandCase{"ArchiveAndVerifySwitchesCopyEveryFile", source_tree, "XCOPY A:\\SRC\\*.TXT C:\\ /A /M /V",
                    {reading, "", "A:\\SRC\\EINS.TXT", copied(1)}, {"EINS.TXT=1"}},
        // XCOPY copies files only: a device as source or target is refused (4).
        CommandCase{"NoDevices",
                    {{"A/SRC/EINS.TXT", "1"},
                     {"A/X.BAT", dos_lines({"@ECHO OFF", "XCOPY A:\\SRC NUL", "IF ERRORLEVEL 4 XCOPY CON: C:\\X.TXT",
                                            "IF ERRORLEVEL 4 ECHO vier"})}},
                    "X",
                    {"XCOPY auf ein reserviertes Ger" + test::ae + "t nicht m" + test::oe + "glich",
                     "XCOPY von einem reservierten Ger" + test::ae + "t nicht m" + test::oe + "glich", "vier"},
                    {}, 4},
        CommandCase{"WaitsForAKeyWithW", source_tree, "XCOPY A:\\SRC\\*.TXT C:\\ /W",
                    {"Eine beliebige Taste dr" + ue + "cken, um das Kopieren zu beginnen", reading, "", "A:\\SRC\\EINS.TXT",
                     copied(1)},
                    {"EINS.TXT=1"}, 0, " "}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

const std::vector<std::pair<std::string, std::string>> three_files = {
    {"C/ALT/A.TXT", "a"}, {"C/ALT/B.TXT", "b"}, {"C/ALT/C.DAT", "c"}};
std::string del_question(std::string_view name, char answer) {
  return "C:\\ALT\\" + std::string(name) + ",    L" + test::oe + "schen (J/N)?" + (answer ? std::string(1, answer) : "");
}

class DelAsking : public testing::TestWithParam<CommandCase> {};
TEST_P(DelAsking, BeforeEachFile) { test::run_command_case(GetParam()); }

// DEL /P asks before each file (J deletes it, N keeps it, other keys are passed over); with /P
// DEL *.* does not ask its question for all files first.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, DelAsking,
    testing::Values(
        CommandCase{"TypedAnswers", three_files, "DEL C:\\ALT\\*.* /P",
                    {del_question("A.TXT", 'J'), del_question("B.TXT", 'N'), del_question("C.DAT", 'J')},
                    {"ALT/", "ALT/B.TXT=b"}, 0, "jxnJ"},
        // Input that ends without an answer (here a file holding neither J nor N) deletes nothing more.
        CommandCase{"InputWithoutAnAnswer", three_files, "DEL C:\\ALT\\*.TXT /P < C:\\ALT\\C.DAT",
                    {del_question("A.TXT", 0)}, {"ALT/", "ALT/A.TXT=a", "ALT/B.TXT=b", "ALT/C.DAT=c"}},
        CommandCase{"AnswersFromAFile",
                    {{"C/ALT/A.TXT", "a"}, {"C/ALT/B.TXT", "b"}, {"A/JN.TXT", "N\r\nJ\r\n"}},
                    "DEL C:\\ALT\\*.TXT /P < JN.TXT",
                    {del_question("A.TXT", 'N'), del_question("B.TXT", 'J')}, {"ALT/", "ALT/A.TXT=a"}},
        CommandCase{"UnknownSwitch", three_files, "DEL C:\\ALT\\A.TXT /Q", {"Ung" + ue + "ltiger Schalter - /Q"},
                    {"ALT/", "ALT/A.TXT=a", "ALT/B.TXT=b", "ALT/C.DAT=c"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornake
