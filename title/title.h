// SPDX-License-Identifier: GPL-2.0-or-later
// The title presenter's main routine and its three phases.
#pragma once

#include "services/frame/machine_profile.h"
#include "services/image/image.h"

namespace vornake::title {

// The main routine's own variables: single-precision loop counters, as the program keeps them.
struct TitleVariables {
  float X = 0;  // inner counter; also the counter of every later loop
  float Y = 0;  // outer counter: the spacing of the lines in one animation frame
  // The picture array: subscripts 0-8000 of 32-bit integers, zero-filled, 32004 bytes, which
  // is exactly one 320x200 image with its header.
  ArrayDescriptor A = dimension_array(0, 8000, 4);
};

extern const ProgramRequirements requirements;

void title_main();
void line_art_opening(TitleVariables& v);
void captions(TitleVariables& v);
void picture_and_fanfare(TitleVariables& v);

}  // namespace vornake::title
