// SPDX-License-Identifier: GPL-2.0-or-later
// The text the program wrote on the visible page, for hosts that show it as text (the
// terminal's captions, a page's live region). In text modes that is every cell's character;
// in graphics modes only the cells where the video BIOS drew a character whose glyph is still
// there: fills, lines and borders stay pixels even where they look like a block or line glyph.
#pragma once
#include <cstdint>
#include <string>

namespace vornake::host {

// The CP437 byte the program wrote at the visible page's cell, or 0 where it wrote none.
std::uint8_t written_character(int row, int column);
// A row of the visible page as UTF-8: each written character as its glyph, a blank where
// there is none, trailing blanks cut.
std::string written_text_row(int row);

}  // namespace vornake::host
