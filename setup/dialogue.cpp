// SPDX-License-Identifier: GPL-2.0-or-later
// The installer's screens: the title block, the menu, the two drive prompts with their path
// lines and the confirmation. Every key is read as upper_case(inkey()) in a polling loop.
#include <cstdint>
#include <optional>
#include <string_view>

#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/keyboard_strings/keyboard.h"
#include "services/text/text.h"
#include "setup/setup.h"

namespace vornake::setup {
namespace {

// One screen line: locate, set_colour, print_line of a literal; locations at, at+1, at+2.
void screen_line(std::uint32_t at, std::int16_t row, std::int16_t column, std::int16_t foreground,
                 std::int16_t background, std::string_view text) {
  statement(at);
  locate(row, column);
  statement(at + 1);
  set_colour(foreground, background);
  statement(at + 2);
  print_line(ByteString::literal(text));
}

void read_key(SetupVariables& v, std::uint32_t at) {
  statement(at);
  v.key = upper_case(inkey());
}

bool key_is(const SetupVariables& v, std::uint32_t at, std::string_view text) {
  statement(at);
  return compare_strings(v.key, ByteString::literal(text)) == 0;
}

// Reads keys until one comes (any key, an extended key's two bytes included).
void read_answer(SetupVariables& v, std::uint32_t at) {
  do {
    read_key(v, at);
  } while (key_is(v, at + 1, ""));
}

// "Von Diskette A:\VORNAKE" and "Nach Festplatte C:\VORNAKE": two items on one line.
void path_line(std::uint32_t at, std::int16_t row, std::int16_t foreground, std::string_view label,
               const ByteString& answer) {
  statement(at);
  locate(row, 26);
  statement(at + 1);
  set_colour(foreground, 0);
  statement(at + 2);
  print_string(ByteString::literal(label));
  statement(at + 3);
  print_string(concatenate(answer, ByteString::literal(":\\VORNAKE")));
  statement(at + 4);
  end_line();
}

}  // namespace

void title_and_menu(SetupVariables& v) {
  screen_line(100, 3, 20, 12, 0, "________________________________________");
  screen_line(110, 4, 20, 15, 1, "INSTALLATIONS-PROGRAMM F\x9A" "R VORNAKE v.1.0");
  screen_line(120, 5, 20, 12, 0, "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");

  screen_line(200, 8, 32, 9, 0, "Dr\x81" "cken Sie die...");
  screen_line(210, 10, 26, 0, 2, "...1, UM DAS SETUP AUSZUF\x9A" "HREN");
  screen_line(220, 11, 26, 0, 4, "...2, UM DAS SETUP ABZUBRECHEN");
  statement(230);
  locate(14, 6);
  statement(231);
  set_colour(14, 0);
  statement(232);
  print_line(repeat_string(70, chr(240)));  // 70 x the double bar of code page 437

  // Both tests on every pass, "1" first; every other key is swallowed.
  bool one = false, two = false;
  do {
    read_key(v, 300);
    one = key_is(v, 301, "1");
    two = key_is(v, 302, "2");
  } while (!one && !two);
  if (key_is(v, 310, "2")) {
    statement(311);
    clear_screen();
    statement(312);
    end_program();
  }
}

void drive_dialogue(SetupVariables& v) {
  for (;;) {
    screen_line(400, 8, 24, 9, 0, "Diskettenlaufwerkbuchstabe eingeben");
    screen_line(410, 10, 26, 0, 0, "                              ");
    screen_line(420, 11, 26, 0, 0, "                              ");
    read_answer(v, 430);
    statement(432);
    v.floppy = v.key;
    path_line(440, 10, 10, "Von Diskette ", v.floppy);

    screen_line(500, 8, 24, 9, 0, "Festplattenlaufwerkbuchstabe eingeben");
    read_answer(v, 510);
    statement(512);
    v.hard_disk = v.key;
    path_line(520, 11, 12, "Nach Festplatte ", v.hard_disk);

    screen_line(600, 8, 20, 9, 0, "Ist das hierstehende korrekt angegeben ? (J/N)");
    bool yes = false, no = false;
    do {
      read_key(v, 610);
      yes = key_is(v, 611, "J");
      no = key_is(v, 612, "N");
    } while (!yes && !no);
    if (!key_is(v, 620, "N")) return;

    // "N": 600 blanks in attribute 0 from row 8 wipe the prompt, both path lines and the
    // double bar of row 14; the title block above stays.
    statement(700);
    locate(8, 1);
    statement(701);
    set_colour(0);
    statement(702);
    print_line(repeat_string(600, ByteString::literal(" ")));
  }
}

}  // namespace vornake::setup
