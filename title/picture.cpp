// SPDX-License-Identifier: GPL-2.0-or-later
// The title picture and the fanfare in the 320x200 mode: the pending key is read invisibly,
// "Titel.dat" is loaded number by number into the picture array and put on the screen, a
// rising tone sweep is queued, and the background flashes until a key is pressed.
#include <cmath>
#include <cstdint>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/frame/frame.h"
#include "services/image/image.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/keyboard_strings/keyboard.h"
#include "services/sound/sound.h"
#include "services/text/text.h"
#include "title/title.h"

namespace vornake::title {
namespace {

// A single-precision value as a 16-bit integer argument: rounded half to even; a value that
// does not fit leaves error 6 pending and gives -32768, as the coprocessor's integer store does.
std::int16_t to_int16(float value) {
  const double r = round_half_even(static_cast<double>(value));
  if (!(r >= -32768.0 && r <= 32767.0)) {
    set_pending_numeric_error(6);
    return INT16_MIN;
  }
  return static_cast<std::int16_t>(r);
}

}  // namespace

void picture_and_fanfare(TitleVariables& v) {
  statement(300);
  set_screen_mode(7);
  statement(301);
  clear_screen();
  statement(302);
  locate(1);
  statement(303);
  set_colour(0);
  // The key that ended the captions, printed in colour 0 on black: nothing shows.
  statement(304);
  print_line(inkey());
  statement(305);
  open_input(ByteString::literal("Titel.dat"), 1, 128);

  // FOR X = 0 TO 8000: one number per element. The number is read before the element is
  // located, so a failed read leaves the element as it was.
  statement(310);
  for (v.X = 0, check_pending_error(); v.X <= 8000; v.X += 1) {
    check_pending_error();
    statement(311);
    const ReadNumber number = read_number(1);
    const std::span<std::uint8_t> element = array_element(v.A, to_int16(v.X));
    store_int32(element, store_rounded_int32(number));
    check_pending_error();
  }
  check_pending_error();
  statement(320);
  close_file(1);

  // Xor onto the cleared screen: every pixel takes the attribute stored in the file.
  statement(330);
  put_image(0, 0, v.A, PutAction::xor_);
  check_pending_error();

  // FOR X = 1 TO 200: the sweep 50, 100, ... 10000 Hz, 0.1 clock tick per tone.
  statement(340);
  for (v.X = 1, check_pending_error(); v.X <= 200; v.X += 1) {
    check_pending_error();
    statement(341);
    sound(to_int16(50 * v.X), 0.1f);  // the single-precision constant
    check_pending_error();
  }
  check_pending_error();

  // The background flashes light grey and black until a key is pressed; the pair always
  // completes, so it ends black.
  for (;;) {
    statement(350);
    if (key_waiting() != 0) break;
    statement(351);
    set_colour(0, 15);
    statement(352);
    set_colour(15, 0);
  }
}

}  // namespace vornake::title
