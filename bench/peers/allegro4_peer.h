// SPDX-License-Identifier: GPL-2.0-or-later
// Allegro 4 as a peer: an 8-bit memory bitmap drawn with its own line, rect and rectfill.
#pragma once
#include "bench/peers/opening_calls.h"

namespace vornake::bench {

// Starts the library without a display; false when it cannot.
bool allegro4_start();
void allegro4_replay(const std::vector<DrawCall>& calls);
// A pixel of the bitmap after a replay (for a sanity check of the peer's work).
int allegro4_pixel(int x, int y);

}  // namespace vornake::bench
