// SPDX-License-Identifier: GPL-2.0-or-later
// The title opening as a list of drawing calls, so that other drawing libraries can do the
// same work: the same coordinates, clip rectangle, origin and colours, in the same order.
#pragma once
#include <cstdint>
#include <vector>

namespace vornake::bench {

struct DrawCall {
  enum Kind : std::uint8_t { clear, clip, line, box, filled_box } kind;
  // clear: colour. clip: the clip rectangle x1, y1 - x2, y2 (inclusive, screen pixels), which
  // is also the origin of the coordinates that follow. line, box, filled_box: the end points
  // relative to the origin.
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint8_t colour = 0;
};

struct OpeningCalls {
  std::vector<DrawCall> calls;
  int lines = 0, wipes = 0, outlines = 0;
};

// The opening of `title` in the 640x350 mode: three frame outlines, the viewport
// (3,3)-(636,346), the widening and narrowing passes with a wipe after each frame, the fan.
const OpeningCalls& opening_calls();

}  // namespace vornake::bench
