// SPDX-License-Identifier: GPL-2.0-or-later
// The line-art opening in the 640x350 mode: a triple frame, a viewport inside it, and three
// passes of lines that widen, narrow and finally fan out.
#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/frame/frame.h"
#include "title/title.h"

namespace vornake::title {
namespace {

// One inner pass of passes 1 to 3: the light blue line from the top edge and the light green
// line from the left edge.
void line_pair(float X) {
  statement(140);
  draw_line(LinePoint{X, 0}, LinePoint{639, X}, 9);
  check_pending_error();
  statement(141);
  draw_line(LinePoint{0, X}, LinePoint{X, 199}, 10);
  check_pending_error();
}

// One animation frame of passes 1 and 2: lines spaced Y apart, then the wipe.
void frame_of_lines(TitleVariables& v) {
  // FOR X = 0 TO 639 STEP Y: step and limit are taken once; the step's sign is tested each pass.
  const float step = v.Y, limit = 639;
  statement(130);
  v.X = 0;
  check_pending_error();
  while (step >= 0 ? v.X <= limit : v.X >= limit) {
    check_pending_error();
    line_pair(v.X);
    v.X += step;
  }
  check_pending_error();
  statement(150);
  draw_line(LinePoint{0, 0}, LinePoint{640, 480}, 0, LineShape::filled_box);
  check_pending_error();
}

}  // namespace

void line_art_opening(TitleVariables& v) {
  statement(100);
  set_screen_mode(9);
  statement(101);
  clear_screen();
  statement(110);
  draw_line(LinePoint{0, 0}, LinePoint{639, 349}, 2, LineShape::box);
  check_pending_error();
  statement(111);
  draw_line(LinePoint{1, 1}, LinePoint{638, 348}, 10, LineShape::box);
  check_pending_error();
  statement(112);
  draw_line(LinePoint{2, 2}, LinePoint{637, 347}, 3, LineShape::box);
  check_pending_error();
  statement(120);
  set_viewport(ViewportCorners{3, 3, 636, 346});
  check_pending_error();

  // Pass 1, widening: FOR Y = 10 TO 100.
  statement(125);
  for (v.Y = 10, check_pending_error(); v.Y <= 100; v.Y += 1) {
    check_pending_error();
    frame_of_lines(v);
  }
  check_pending_error();
  // Pass 2, narrowing: FOR Y = 100 TO 10 STEP -1 (the counter ends at 9).
  statement(126);
  for (v.Y = 100, check_pending_error(); v.Y >= 10; v.Y -= 1) {
    check_pending_error();
    frame_of_lines(v);
  }
  check_pending_error();
  // Pass 3, the final fan: FOR X = 0 TO 639, no wipe afterwards.
  statement(160);
  for (v.X = 0, check_pending_error(); v.X <= 639; v.X += 1) {
    check_pending_error();
    line_pair(v.X);
  }
  check_pending_error();
}

}  // namespace vornake::title
