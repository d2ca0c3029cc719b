// SPDX-License-Identifier: GPL-2.0-or-later
// How many colours the terminal shows, and the nearest colour of its palette to an RGB value.
#pragma once
#include <cstdint>
#include <string_view>

namespace vornake::host {

enum class ColourDepth {
  direct,       // 24-bit SGR 38;2 / 48;2: the exact EGA colours
  palette_256,  // the 6x6x6 cube and grey ramp of the 256-colour palette
  palette_16,   // the 16 ANSI colours (8 with their bright forms)
  none,         // no colours: glyphs only, reverse video where the background is the brighter
};

// COLORTERM "truecolor" or "24bit", the terminfo flags RGB or Tc, or a colour count of 2^24
// mean direct colour; else the terminfo colour count decides.
ColourDepth choose_colour_depth(std::string_view colorterm, bool terminfo_rgb, int terminfo_colours);

// The palette index 16-255 (cube or grey ramp) nearest to 0xRRGGBB. Indices 0-15 are left
// out: terminals give them colours of their own choosing.
std::uint8_t nearest_256(std::uint32_t rgb);
// The ANSI colour 0-15 nearest to 0xRRGGBB (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white, 8-15 their bright forms), matched against the EGA's own shades.
std::uint8_t nearest_16(std::uint32_t rgb);
// Relative brightness 0-255, for choosing reverse video on a terminal without colours.
int brightness(std::uint32_t rgb);

}  // namespace vornake::host
