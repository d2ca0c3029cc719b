// SPDX-License-Identifier: GPL-2.0-or-later
// Video 08h, read character: the cell store in text modes, the pixels compared with the ROM
// font in graphics modes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake {
namespace {

// Writes one character at row 2, column 3 of page 0 in `mode` with `attribute`.
void write_at(std::uint8_t mode, std::uint8_t character, std::uint8_t attribute) {
  pc::power_on({}, nullptr);
  pc::video_set_mode(mode);
  pc::video_set_cursor_position(0, 2, 3);
  pc::video_write_char(character, attribute, 0, 1);
}

TEST(VideoReadChar, GraphicsCellsReadBackAsTheGlyphTheirPixelsShow) {
  struct Case {
    const char* label;
    std::uint8_t mode;
    std::uint8_t character, attribute;
    std::function<void()> then;  // changes to the cell after the write
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"640x350, 8x14 glyph", 0x10, 'D', 0x0F, {}, 'D'},
      {"320x200, 8x8 glyph", 0x0D, 0x84, 0x03, {}, 0x84},
      {"any colour but 0 is a set bit", 0x10, 'S', 0x06, {}, 'S'},
      {"pixels in two colours still match", 0x10, 'O', 0x01,
       [] { pc::plane_set_pixel(3 * 8 + 2, 2 * 14 + 3, 0x0C); }, 'O'},  // a set pixel of 'O' recoloured
      {"one extra pixel matches no glyph", 0x10, 'A', 0x0F, [] { pc::plane_set_pixel(3 * 8 + 7, 2 * 14 + 13, 0x02); }, 0},
      {"an empty cell is character 0, the first blank glyph", 0x10, ' ', 0x0F, {}, 0},
      {"a filled cell is the full block", 0x10, 0xDB, 0x09, {}, 0xDB},
  };
  for (const Case& c : cases) {
    write_at(c.mode, c.character, c.attribute);
    if (c.then) c.then();
    EXPECT_EQ(pc::video_read_char_at(0, 2, 3), c.expected) << c.label;
    EXPECT_EQ(pc::video_read_char(0), c.expected) << c.label << " (at the cursor)";
    EXPECT_EQ(pc::video_cursor_position(0), 2 << 8 | 3) << c.label << ": the cursor stays";
  }
}

TEST(VideoReadChar, TextCellsReadBackWithTheirAttribute) {
  write_at(0x03, 'x', 0x1E);
  EXPECT_EQ(pc::video_read_char_at(0, 2, 3), 'x' | 0x1E << 8);
  EXPECT_EQ(pc::video_read_char_at(0, 25, 0), 0) << "below the grid";
}

}  // namespace
}  // namespace vornake
