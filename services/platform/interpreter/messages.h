// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter's messages, in code page 437: the one table of what it says.
#pragma once
#include <string_view>

namespace vornake::pc::interpreter::text {

inline constexpr std::string_view bad_command = "Befehl oder Dateiname nicht gefunden";
inline constexpr std::string_view file_not_found = "Datei nicht gefunden";
inline constexpr std::string_view path_not_found = "Pfad nicht gefunden";
inline constexpr std::string_view invalid_drive = "Ung\x81" "ltige Laufwerksangabe";
inline constexpr std::string_view invalid_directory = "Ung\x81" "ltiges Verzeichnis";
inline constexpr std::string_view access_denied = "Zugriff verweigert";
inline constexpr std::string_view onto_itself = "Datei kann nicht auf sich selbst kopiert werden";
inline constexpr std::string_view files_copied = " Datei(en) kopiert";
inline constexpr std::string_view disk_full = "Datentr\x84" "ger voll";
inline constexpr std::string_view write_fault = "Schreibfehler";
inline constexpr std::string_view read_fault = "Lesefehler";
inline constexpr std::string_view cannot_make_directory = "Verzeichnis kann nicht erstellt werden";
inline constexpr std::string_view cannot_remove_directory =
    "Ung\x81" "ltiger Pfad, kein Verzeichnis oder\r\nVerzeichnis nicht leer";
inline constexpr std::string_view duplicate_or_not_found = "Doppelter Dateiname oder Datei nicht gefunden";
inline constexpr std::string_view syntax_error = "Syntaxfehler";
inline constexpr std::string_view label_not_found = "Sprungmarke nicht gefunden";
inline constexpr std::string_view batch_file_missing = "Stapelverarbeitungsdatei fehlt";
inline constexpr std::string_view parameter_missing = "Erforderlicher Parameter fehlt";
inline constexpr std::string_view too_many_parameters = "Zu viele Parameter";
inline constexpr std::string_view parameter_count = "Ung\x81" "ltige Anzahl von Parametern";
inline constexpr std::string_view echo_on = "ECHO ist eingeschaltet";
inline constexpr std::string_view echo_off = "ECHO ist ausgeschaltet";
inline constexpr std::string_view press_a_key = "Weiter mit beliebiger Taste . . . ";
inline constexpr std::string_view delete_all = "Alle Dateien im Verzeichnis werden gel\x94" "scht!";
inline constexpr std::string_view are_you_sure = "Sind Sie sicher (J/N)?";
inline constexpr std::string_view delete_this = ",    L\x94" "schen (J/N)?";  // after the file's name (DEL /P)
// XCOPY's question for a target that is not there, around the target as it was given.
inline constexpr std::string_view file_or_folder_start = "Gibt ";
inline constexpr std::string_view file_or_folder_end =
    " einen Dateinamen\r\noder Verzeichnisnamen auf dem Ziel an\r\n(D = Datei, V = Verzeichnis)?";
inline constexpr std::string_view xcopy_from_device = "XCOPY von einem reservierten Ger\x84" "t nicht m\x94" "glich";
inline constexpr std::string_view xcopy_to_device = "XCOPY auf ein reserviertes Ger\x84" "t nicht m\x94" "glich";
inline constexpr std::string_view copy_this = " (J/N)?";  // after the file's name (XCOPY /P)
inline constexpr std::string_view press_to_copy = "Eine beliebige Taste dr\x81" "cken, um das Kopieren zu beginnen";
inline constexpr std::string_view reading_sources = "Quelldatei(en) werden gelesen...";
inline constexpr std::string_view cyclic_copy = "Zyklische Kopie kann nicht ausgef\x81" "hrt werden";
inline constexpr std::string_view volume_none = " Datentr\x84" "ger in Laufwerk ";
inline constexpr std::string_view volume_none_end = " hat keine Bezeichnung";
inline constexpr std::string_view directory_of = " Verzeichnis von ";
inline constexpr std::string_view files_count = " Datei(en)";
inline constexpr std::string_view bytes_word = " Byte";
inline constexpr std::string_view bytes_free = " Byte frei";
inline constexpr std::string_view total_listed = "Anzahl der angezeigten Dateien:";  // DIR /S
inline constexpr std::string_view continuing = "Fortsetzung von ";                   // DIR /P, after a page
inline constexpr std::string_view file_creation_error = "Fehler beim Anlegen der Datei";
inline constexpr std::string_view pipe_file_error = "Fehler beim Anlegen der Zwischendatei f\x81" "r die Pipe";
// Then the device's name and cannot_output: "Kein Drucker angeschlossen: LPT1 kann nichts ausgeben".
inline constexpr std::string_view no_printer = "Kein Drucker angeschlossen: ";
inline constexpr std::string_view no_port = "Kein Ger\x84" "t angeschlossen: ";
inline constexpr std::string_view cannot_output = " kann nichts ausgeben";
inline constexpr std::string_view out_of_memory = "Nicht gen\x81" "gend Speicher";
inline constexpr std::string_view for_nested = "FOR kann nicht verschachtelt werden";
inline constexpr std::string_view version = "DOS Version ";  // then "5.00"
inline constexpr std::string_view invalid_switch = "Ung\x81" "ltiger Schalter - /";  // then the switch
inline constexpr std::string_view choice_keys = "JN";  // CHOICE's answers when /C names none
// DIR's size column for an entry that leads out of the drive.
inline constexpr std::string_view not_accessible = "  <KEIN ZUGRIFF>";
inline constexpr std::string_view invalid_path = "Ung\x81" "ltiger Pfad";
// XCOPY /S: a second link to a folder that was copied already is not followed.
inline constexpr std::string_view folder_copied_already = "Verzeichnis bereits kopiert";
inline constexpr std::string_view no_path = "Kein Pfad";
// BREAK and VERIFY: the switch's state, and the answer to anything but ON or OFF.
inline constexpr std::string_view break_is = "BREAK ist ";
inline constexpr std::string_view verify_is = "VERIFY ist ";
inline constexpr std::string_view switched_on = "eingeschaltet";
inline constexpr std::string_view switched_off = "ausgeschaltet";
inline constexpr std::string_view on_or_off = "ON oder OFF angeben";
inline constexpr std::string_view environment_full = "Kein Speicherplatz mehr f\x81" "r Umgebungsvariablen";

}  // namespace vornake::pc::interpreter::text
