// SPDX-License-Identifier: GPL-2.0-or-later
// The maker's caption over the fan, twenty flashes of the background, and the wait for a key
// (the key stays pending for the picture phase).
#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/keyboard_strings/keyboard.h"
#include "services/text/text.h"
#include "title/title.h"

namespace vornake::title {

void captions(TitleVariables& v) {
  statement(200);
  locate(5, 10);
  statement(201);
  print_line(ByteString::literal("DALVORIEN - SOFTWARE"));
  statement(202);
  locate(7, 15);
  statement(203);
  print_line(ByteString::literal("Pr\x84sentiert"));  // 84h is a-umlaut in code page 437

  // FOR X = 1 TO 20: the background flashes pale blue and back to black.
  statement(210);
  for (v.X = 1, check_pending_error(); v.X <= 20; v.X += 1) {
    check_pending_error();
    statement(211);
    set_colour(0, 15);
    statement(212);
    set_colour(15, 0);
  }
  check_pending_error();

  statement(220);
  while (key_waiting() == 0) {
  }
}

}  // namespace vornake::title
