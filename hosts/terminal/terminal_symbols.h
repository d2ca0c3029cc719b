// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics modes' picture as character cells of sextants (2x3 parts) or quadrants (2x2),
// each cell in two colours of its own pixels.
#pragma once
#include <cstdint>

#include "hosts/terminal/terminal_cells.h"
#include "services/platform/screen_render.h"

namespace vornake::host {

// Samples `frame` into columns x rows cells at (top, left) of `out`. Each part of a cell
// shows the colour that covers most of it among those other than `background`, or
// `background` when it has none, as the half blocks do, so thin lines survive and a cell
// whose every part holds some of the picture keeps its colours when the background flashes.
// A cell is the sextant or the quadrant that leaves fewer of its pixels in another colour;
// of more than two colours the two of the most parts are kept, the others shown as the
// nearer of them. A cell of one colour is an upper half block of that colour on itself (the
// output writes it as a blank or a full block); the others fill their upper left part with
// the foreground and may be written in their other form (`Cell::any_form`).
void compose_symbols(const pc::RgbFrame& frame, std::uint32_t background, Cells& out, int top, int left, int columns,
                     int rows);

}  // namespace vornake::host
