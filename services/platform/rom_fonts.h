// SPDX-License-Identifier: GPL-2.0-or-later
// The adapter's ROM character sets: 8x8 cells (320x200 mode) and 8x14 cells (640x350 mode and
// the text modes), code page 437, one byte per glyph row with bit 7 the leftmost pixel.
#pragma once
#include <array>
#include <cstdint>

namespace vornake::pc {
extern const std::array<std::uint8_t, 256 * 8> rom_font_8x8;
extern const std::array<std::uint8_t, 256 * 14> rom_font_8x14;
}  // namespace vornake::pc
