// SPDX-License-Identifier: GPL-2.0-or-later
// The block elements that character pictures are made of, as the parts of a cell they fill.
// A cell is divided into 2 columns and 6 rows: the sextants' thirds and the quadrants' and
// half blocks' halves all fall on these lines.
#pragma once
#include <cstdint>

namespace vornake::host {

// Bit row * 2 + column of the 2x6 parts, row 0 at the top, column 0 at the left.
using BlockMask = std::uint16_t;
inline constexpr BlockMask block_all = 0xFFF;
// Not a block element (a letter, a line drawing character).
inline constexpr BlockMask not_a_block = 0xFFFF;

// The parts `glyph` fills: the blank, the full block, the four half blocks, the ten quadrants
// and the sixty sextants; not_a_block for any other character.
BlockMask block_mask(char32_t glyph);

// The block element that fills exactly `mask`, or 0 when none of them does.
char32_t block_glyph(BlockMask mask);

}  // namespace vornake::host
