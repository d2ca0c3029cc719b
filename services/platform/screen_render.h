// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the visible page into the picture a monitor would show: attributes through the
// palette registers, EGA colour numbers through the mode's colour reading (350-line or
// 200-line), text cells through the 8x14 ROM font. Hosts use this to show the model.
//
// Presenting is two stages, so a host can show a palette-only change without reading the
// planes again:
//   1. render_visible_indices: display memory (planes, or text cells through the font) to one
//      attribute index byte (0-15) per pixel. Depends on display memory, mode, visible page,
//      cursor and blink phase; VideoHardware::picture_changes counts everything that can
//      change it.
//   2. colour_index_frame: index frame + shown_colours() (the 16 palette registers through the
//      mode's colour reading) to 0x00RRGGBB pixels. Depends only on the colours;
//      VideoHardware::colour_changes counts palette loads (and border changes).
// A host that remembers both counters knows what to redo: picture_changes moved → both
// stages; only colour_changes moved → stage 2 on the index frame it kept (or re-colour its
// cached textures). render_visible_screen does both stages in one pass, with the same output.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornake::pc {

struct RgbFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
};

// One attribute index (0-15) per pixel, row after row, at the mode's own resolution.
struct IndexFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
};

using ShownColours = std::array<std::uint32_t, 16>;  // 0x00RRGGBB of attribute index 0-15

// An EGA colour number (0-63) as red, green, blue in the 350-line or the 200-line reading.
std::uint32_t ega_colour_rgb(std::uint8_t colour, bool reading_200_line);

// The colours the 16 attribute indices show now: the palette registers through the mode's
// reading. Mode 7 ignores the registers: index 0 is black, 1-7 normal, 8-15 intense white.
ShownColours shown_colours();

// Stage 1: the visible page as attribute indices. `blink_phase_on` shows blinking characters
// and the cursor (text modes).
void render_visible_indices(IndexFrame& out, bool blink_phase_on = true);

// Stage 2: every index through the 16-entry table; `out` takes the index frame's size.
void colour_index_frame(const IndexFrame& in, const ShownColours& colours, RgbFrame& out);

// The ways of making a frame, slowest first; all give the same pixels. By default the fastest
// the processor has is taken (its byte shuffles, 32 or 16 pixels at once, else tables of
// pixel pairs); a test can hold the stages to a slower way to compare them.
enum class PresentPath : std::uint8_t { tables, byte_shuffle, wide_shuffle };
void set_fastest_present_path(PresentPath path);

// `count` plane words (four planes' bytes of 8 pixels each) to 8 * count pixels at `px`, by the
// fastest way allowed; the words a fast way leaves over go through the tables.
void plane_words_to_rgb(const std::uint32_t* words, std::size_t count, const ShownColours& rgb, std::uint32_t* px);

// Both stages at once: the visible page at the mode's own resolution (640x350 for mode 10h
// and the 80-column text modes, 320x200 for mode 0Dh).
void render_visible_screen(RgbFrame& out, bool blink_phase_on = true);

}  // namespace vornake::pc
