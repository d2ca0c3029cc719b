// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's text for the page's live region, read back from the character cells of the
// visible page: in the text modes the characters of the cells, in the graphics modes what
// the video BIOS reads back there (the captions a program wrote over its picture). Only
// printable characters count: the block, shade and line glyphs a frame or a fill is made of
// are blanks, so a picture never reads as a row of blocks, and so is a rule drawn with a
// row of one sign ("________", "~~~~").
#pragma once
#include <cstdint>
#include <string>

namespace vornake::host {

// True for a code page 437 character that reads as text: not a control glyph (1-31, 127),
// not a shade, line or block (176-223), not the small square (254) or a blank (0, 32, 255).
bool readable_cell_character(std::uint8_t ch);

// The visible page's text as lines of UTF-8, each ended with a line break: trailing blanks
// cut, blank lines left out. Empty when the screen holds no text.
std::string readable_screen_text();

}  // namespace vornake::host
