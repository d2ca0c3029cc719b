// SPDX-License-Identifier: GPL-2.0-or-later
// The characters the program wrote on a graphics screen: the ones video 09h drew whose glyph
// the cell still shows, never pixels that only look like a glyph.
#include <gtest/gtest.h>

#include <functional>

#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake {
namespace {

// Writes `character` at row 2, column 3 of page 0 in `mode` with `attribute`.
void write_at(std::uint8_t character, std::uint8_t attribute, int count = 1) {
  pc::video_set_cursor_position(0, 2, 3);
  pc::video_write_char(character, attribute, 0, count);
}

// Every pixel of the cell at row 2, column 3 in colour 9, as a fill draws it.
void fill_cell(int cell_height) {
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < 8; ++x) pc::plane_set_pixel(3 * 8 + x, 2 * cell_height + y, 0x09);
}

TEST(VideoWrittenChar, OnlyCharactersTheProgramWroteThatStillShow) {
  struct Case {
    const char* label;
    std::uint8_t mode;
    std::function<void()> draw;
    int row;
    std::uint8_t written;    // video_written_char_at at (row, 3)
    std::uint16_t read_back;  // what video 08h reads there, for contrast
  };
  const Case cases[] = {
      {"a letter in 640x350", 0x10, [] { write_at('D', 0x0F); }, 2, 'D', 'D'},
      {"a letter in 320x200", 0x0D, [] { write_at(0x84, 0x03); }, 2, 0x84, 0x84},
      {"the full block written as a character is text", 0x10, [] { write_at(0xDB, 0x02); }, 2, 0xDB, 0xDB},
      {"a fill that reads back as the full block is not", 0x10, [] { fill_cell(14); }, 2, 0, 0xDB},
      {"nor in 320x200", 0x0D, [] { fill_cell(8); }, 2, 0, 0xDB},
      {"a letter in colour 0 shows nothing", 0x10, [] { write_at('A', 0x00); }, 2, 0, 0},
      {"a letter drawn over by the picture", 0x10,
       [] {
         write_at('A', 0x0F);
         pc::plane_set_pixel(3 * 8 + 7, 2 * 14 + 13, 0x02);
       },
       2, 0, 0},
      {"a letter filled over", 0x10,
       [] {
         write_at('A', 0x0F);
         fill_cell(14);
       },
       2, 0, 0xDB},
      {"the last of two letters", 0x10,
       [] {
         write_at('A', 0x0F);
         write_at('B', 0x0E);
       },
       2, 'B', 'B'},
      {"xor onto an empty cell", 0x10, [] { write_at('A', 0x8F); }, 2, 'A', 'A'},
      {"xor twice takes it away", 0x10,
       [] {
         write_at('A', 0x8F);
         write_at('A', 0x8F);
       },
       2, 0, 0},
      {"a count of characters, the third", 0x10,
       [] {
         pc::video_set_cursor_position(0, 2, 1);
         pc::video_write_char('Z', 0x0F, 0, 3);
       },
       2, 'Z', 'Z'},
      {"scrolled up a row with its pixels", 0x10,
       [] {
         write_at('Q', 0x0F);
         pc::video_scroll_up(1, 0, 0, 0, 24, 79);
       },
       1, 'Q', 'Q'},
      {"the row it left", 0x10,
       [] {
         write_at('Q', 0x0F);
         pc::video_scroll_up(1, 0, 0, 0, 24, 79);
       },
       2, 0, 0},
      {"a mode set forgets it, though pixels draw the same glyph again", 0x10,
       [] {
         write_at('A', 0x0F);
         pc::video_set_mode(0x10);
         pc::video_set_cursor_position(0, 0, 0);
         pc::video_write_char('A', 0x0F, 0, 1);
         for (int y = 0; y < 14; ++y)  // the glyph copied from cell (0, 0) onto (2, 3)
           for (int x = 0; x < 8; ++x)
             if (pc::plane_get_pixel(x, y)) pc::plane_set_pixel(3 * 8 + x, 2 * 14 + y, 0x0F);
       },
       2, 0, 'A'},
      {"text modes: the cell's character", 0x03, [] { write_at('x', 0x1E); }, 2, 'x', 'x' | 0x1E << 8},
  };
  for (const Case& c : cases) {
    pc::power_on({}, nullptr);
    pc::video_set_mode(c.mode);
    c.draw();
    EXPECT_EQ(pc::video_written_char_at(0, c.row, 3), c.written) << c.label;
    EXPECT_EQ(pc::video_read_char_at(0, c.row, 3), c.read_back) << c.label;
  }
  EXPECT_EQ(pc::video_written_char_at(0, 25, 0), 0) << "below the grid";
  EXPECT_EQ(pc::video_written_char_at(0, 0, 80), 0) << "right of the grid";
}

}  // namespace
}  // namespace vornake
