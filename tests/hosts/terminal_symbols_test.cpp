// SPDX-License-Identifier: GPL-2.0-or-later
#if VORNAKE_TERMINAL_HOST
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hosts/terminal/terminal_symbols.h"

namespace vornake::host {
namespace {

constexpr std::uint32_t black = 0x000000, red = 0xAA0000, green = 0x00AA00, light_red = 0xFF5555, white = 0xFFFFFF,
                        blue = 0x0000AA, grey = 0xAAAAAA;

// A picture of cells of 2x6 pixels, one pixel a part of a quadrant's or sextant's half, drawn
// as rows of letters: . black (the background), r red, g green, R light red, w white, b blue.
pc::RgbFrame picture(const std::vector<std::string>& rows) {
  static const std::map<char, std::uint32_t> colours = {{'.', black}, {'r', red},   {'g', green},
                                                        {'R', light_red}, {'w', white}, {'b', blue}};
  pc::RgbFrame frame;
  frame.width = static_cast<int>(rows[0].size());
  frame.height = static_cast<int>(rows.size());
  for (const std::string& row : rows)
    for (const char c : row) frame.pixels.push_back(colours.at(c));
  return frame;
}

struct SymbolCase {
  const char* what;
  std::vector<std::string> cell;  // 2x6 pixels
  Cell want;
};

// Each cell shows colours its own pixels have (never a mix), a thin line in its colour, and
// the sextant or quadrant that leaves fewer pixels in another colour.
TEST(TerminalSymbols, EachCellInColoursOfItsPixels) {
  const SymbolCase cases[] = {
      {"one pixel of a line among the background",
       {"g.", "..", "..", "..", "..", ".."},
       Cell{U'\U0001FB00', green, black, false, true}},
      {"upper half and lower half: the quadrants fit exactly",
       {"ww", "ww", "ww", "bb", "bb", "bb"},
       Cell{U'\u2580', white, blue, false, true}},
      {"one colour",
       {"bb", "bb", "bb", "bb", "bb", "bb"},
       Cell{U'\u2580', blue, blue, false, true}},
      {"the line fills the lower right part: the upper left part shows the foreground",
       {"..", "..", "..", "..", ".g", ".g"},
       Cell{U'\U0001FB1D', black, green, false, true}},
      {"three colours: the two of the most parts, light red shown as the nearer red",
       {"rg", "rg", "rg", "rg", "rR", "rR"},
       Cell{U'\U0001FB32', red, green, false, true}},
  };
  for (const SymbolCase& c : cases) {
    Cells cells;
    cells.reset(3, 2);
    compose_symbols(picture(c.cell), black, cells, 1, 2, 1, 1);
    EXPECT_EQ(cells.at(1, 2), c.want) << c.what << ": U+" << std::hex << static_cast<std::uint32_t>(cells.at(1, 2).glyph)
                                      << " " << cells.at(1, 2).fg << "/" << cells.at(1, 2).bg;
    EXPECT_EQ(cells.at(0, 0), Cell{}) << c.what << ": outside the picture";
  }
}

// When the background flashes, a cell without background pixels stays the same, and one with
// them changes only in the background's colour: only those cells are written again.
TEST(TerminalSymbols, AFlashChangesOnlyTheCellsWithTheBackground) {
  pc::RgbFrame frame = picture({"rrg...", "rrg...", "rrgg..", "rrgg..", "rrggg.", "rrggg."});
  Cells dark, light;
  dark.reset(3, 1);
  light.reset(3, 1);
  compose_symbols(frame, black, dark, 0, 0, 3, 1);
  for (std::uint32_t& p : frame.pixels)
    if (p == black) p = grey;
  compose_symbols(frame, grey, light, 0, 0, 3, 1);
  EXPECT_EQ(dark.at(0, 0), light.at(0, 0));
  for (const int col : {1, 2}) {
    Cell flashed = dark.at(0, col);
    (flashed.fg == black ? flashed.fg : flashed.bg) = grey;
    EXPECT_EQ(light.at(0, col), flashed) << "cell " << col;
  }
}

}  // namespace
}  // namespace vornake::host
#endif
