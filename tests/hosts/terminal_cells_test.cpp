// SPDX-License-Identifier: GPL-2.0-or-later
#if VORNAKE_TERMINAL_HOST
#include <gtest/gtest.h>

#include "hosts/terminal/terminal_cells.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::host {
namespace {

// Readable stand-ins for the control sequences, so the output can be compared as text.
class FakeCodes final : public TerminalCodes {
 public:
  std::string move(int row, int column) const override {
    return "<" + std::to_string(row) + "," + std::to_string(column) + ">";
  }
  std::string attributes(const Cell& cell, const Cell* previous) const override {
    if (previous && previous->fg == cell.fg && previous->bg == cell.bg && previous->blink == cell.blink) return {};
    char text[40];
    std::snprintf(text, sizeof text, "[%06X/%06X%s]", cell.fg & 0xFFFFFFu, cell.bg & 0xFFFFFFu, cell.blink ? "*" : "");
    if (cell.bg == pane_colour) std::snprintf(text, sizeof text, "[%06X/pane]", cell.fg & 0xFFFFFFu);
    return text;
  }
  std::string reset_attributes() const override { return "[0]"; }
};

TEST(TerminalCells, TextScreenInThePaletteRegistersColours) {
  pc::power_on(pc::MachineConfig{}, nullptr);
  pc::text_store_cell(0, 3, 19, 'I', 0x1F);   // white on blue
  pc::text_store_cell(0, 0, 0, 0x00, 0x4E);   // byte 0 shows as a blank; yellow on red
  pc::text_store_cell(0, 13, 5, 240, 0x8E);   // blinking yellow on black
  Cells cells;
  cells.reset(80, 25);
  compose_text_screen(cells, 0, 0);
  EXPECT_EQ(cells.at(3, 19), (Cell{U'I', 0xFFFFFF, 0x0000AA, false}));
  EXPECT_EQ(cells.at(0, 0), (Cell{U' ', 0xFFFF55, 0xAA0000, false}));
  EXPECT_EQ(cells.at(13, 5), (Cell{U'\u2261', 0xFFFF55, 0x000000, true}));
  EXPECT_EQ(cells.at(24, 79), (Cell{U' ', 0xAAAAAA, 0x000000, false}));
  // Palette register 1 holding EGA colour 3Fh: the blue background turns white.
  auto regs = pc::bios_default_palette(3);
  regs[1] = 0x3F;
  pc::video_load_palette(regs);
  compose_text_screen(cells, 0, 0);
  EXPECT_EQ(cells.at(3, 19).bg, 0xFFFFFFu);
}

TEST(TerminalCells, PictureFitsAtFourToThree) {
  struct Case {
    int frame_w, frame_h, columns, rows, want_columns, want_rows;
  } cases[] = {
      {640, 350, 80, 25, 66, 25},    // height bound
      {640, 350, 200, 50, 133, 50},  // height bound, wide terminal
      {640, 350, 60, 60, 60, 22},    // width bound: 45 pixel rows
      {320, 200, 400, 200, 266, 100},  // never more pixel rows than the frame has
      {640, 350, 40, 15, 40, 15},
      {640, 350, 0, 25, 0, 0},
  };
  for (const auto& c : cases) {
    const PictureFit fit = fit_picture(c.frame_w, c.frame_h, c.columns, c.rows);
    EXPECT_EQ(fit.columns, c.want_columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.rows, c.want_rows) << c.columns << "x" << c.rows;
  }
}

TEST(TerminalCells, HalfBlocksKeepThinLinesAndTheBackground) {
  pc::RgbFrame frame;
  frame.width = 8;
  frame.height = 8;
  frame.pixels.assign(64, 0x000000);
  frame.pixels[1 * 8 + 2] = 0x55FF55;  // one pixel of a thin line
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) frame.pixels[static_cast<std::size_t>(y * 8 + x)] = (x + y) % 2 ? 0xFFFFFF : 0x0000AA;
  frame.pixels[4 * 8 + 4] = 0xAA0000;  // one odd pixel in the checkered block
  Cells cells;
  cells.reset(4, 3);
  compose_half_blocks(frame, 0x000000, cells, 1, 1, 2, 2);  // 2x2 cells: pixel boxes of 4x2
  // Upper left cell: one line pixel among eight of its upper box still shows.
  EXPECT_EQ(cells.at(1, 1), (Cell{upper_half_block, 0x55FF55, 0x000000, false}));
  // Lower right cell over the checkered block: the upper box has four white, three blue and
  // the odd red pixel, so white; the lower box four of each, and the first found (blue) wins.
  EXPECT_EQ(cells.at(2, 2), (Cell{upper_half_block, 0xFFFFFF, 0x0000AA, false}));
  EXPECT_EQ(cells.at(2, 1), (Cell{upper_half_block, 0x000000, 0x000000, false}));
  EXPECT_EQ(cells.at(0, 0), Cell{});  // outside the picture: untouched
  // A light background (a flash) is the colour left out of the count.
  compose_half_blocks(frame, 0x55FF55, cells, 1, 1, 2, 2);
  EXPECT_EQ(cells.at(1, 1).fg, 0x000000u);
}

TEST(TerminalCells, PaintWritesOnlyWhatChanged) {
  const FakeCodes codes;
  Cells shown, wanted;
  shown.reset(4, 2);
  wanted.reset(4, 2);
  EXPECT_EQ(paint_changes(shown, wanted, codes, false), "");
  wanted.at(0, 1) = Cell{U'A', 0xFFFFFF, 0x0000AA};
  wanted.at(0, 2) = Cell{U'\u00DC', 0xFFFFFF, 0x0000AA};
  wanted.at(1, 3) = Cell{U'x', 0xAAAAAA, 0, true};
  EXPECT_EQ(paint_changes(shown, wanted, codes, false), "<0,1>[FFFFFF/0000AA]A\xC3\x9C<1,3>[AAAAAA/000000*]x[0]");
  // The bottom right cell is left alone on a terminal that would scroll.
  EXPECT_EQ(paint_changes(shown, wanted, codes, true), "<0,1>[FFFFFF/0000AA]A\xC3\x9C[0]");
  shown = wanted;
  wanted.at(0, 2).bg = 0xAA0000;
  EXPECT_EQ(paint_changes(shown, wanted, codes, false), "<0,2>[FFFFFF/AA0000]\xC3\x9C[0]");
}

TEST(TerminalCells, HalfBlocksAreWrittenInTheFormWithTheFewestColourChanges) {
  const FakeCodes codes;
  Cells shown, wanted;
  shown.reset(6, 1);
  wanted.reset(6, 1);
  wanted.at(0, 0) = Cell{upper_half_block, 0x55FF55, 0x000000};
  wanted.at(0, 1) = Cell{upper_half_block, 0xAAAAAA, 0xAAAAAA};  // the flashing background
  wanted.at(0, 2) = Cell{upper_half_block, 0xAAAAAA, 0xAAAAAA};
  wanted.at(0, 3) = Cell{upper_half_block, 0xAAAAAA, 0x000000};
  wanted.at(0, 4) = Cell{upper_half_block, 0x000000, 0x000000};
  wanted.at(0, 5) = Cell{upper_half_block, 0x000000, 0xAAAAAA};
  // A blank keeps the foreground in force; the lower half block needs only a new foreground
  // where the upper one would need two colours; a full block of the foreground in force; the
  // upper half block again where it needs no change at all.
  EXPECT_EQ(paint_changes(shown, wanted, codes, false),
            "<0,0>[55FF55/000000]\xE2\x96\x80[55FF55/AAAAAA]  [000000/AAAAAA]\xE2\x96\x84\xE2\x96\x88\xE2\x96\x80[0]");
  // As the first cell written, a one-coloured cell is a blank in its own colours.
  wanted.at(0, 0) = Cell{upper_half_block, 0x0000AA, 0x0000AA};
  shown = wanted;
  shown.at(0, 0) = {};
  EXPECT_EQ(paint_changes(shown, wanted, codes, false), "<0,0>[0000AA/0000AA] [0]");
}

// A picture's block cell is written as it is or as the block of its other parts with the
// colours swapped, whichever keeps more of the colours in force; a text cell keeps its
// character.
TEST(TerminalCells, PictureBlocksAreWrittenInTheFormThatKeepsTheColours) {
  const FakeCodes codes;
  Cells shown, wanted;
  shown.reset(5, 1);
  wanted.reset(5, 1);
  const char32_t upper_left_sextant = U'\U0001FB00';
  wanted.at(0, 0) = Cell{upper_left_sextant, 0x55FF55, 0x000000, false, true};
  wanted.at(0, 1) = Cell{upper_left_sextant, 0x000000, 0x55FF55, false, true};  // its other form needs no change
  wanted.at(0, 2) = Cell{U'\u258C', 0x000000, 0xAAAAAA, false, true};         // left half: right half in the new foreground
  wanted.at(0, 3) = Cell{U'\u2598', 0x555555, 0xFFFFFF, false, true};         // two changes either way: as it is
  wanted.at(0, 4) = Cell{U'\u258C', 0xAAAAAA, 0x555555, false, false};        // text, where ▐ would need one
  EXPECT_EQ(paint_changes(shown, wanted, codes, false),
            "<0,0>[55FF55/000000]\xF0\x9F\xAC\x80\xF0\x9F\xAC\xBB[AAAAAA/000000]\xE2\x96\x90"
            "[555555/FFFFFF]\xE2\x96\x98[AAAAAA/555555]\xE2\x96\x8C[0]");
}

// The pane's background is only ever written as a background, whatever form would keep more
// colours: a block with it in front as the block of the other parts, a cell of it alone as a
// blank that keeps the foreground in force.
TEST(TerminalCells, ThePanesBackgroundIsOnlyEverABackground) {
  const FakeCodes codes;
  Cells shown, wanted;
  shown.reset(5, 1);
  wanted.reset(5, 1);
  wanted.at(0, 0) = Cell{U'\U0001FB00', pane_colour, 0x55FF55, false, true};
  wanted.at(0, 1) = Cell{upper_half_block, pane_colour, pane_colour, false, true};
  wanted.at(0, 2) = Cell{upper_half_block, pane_colour, 0xAA0000, false, true};
  wanted.at(0, 3) = Cell{U'\u2590', 0xAA0000, 0x55FF55};
  wanted.at(0, 4) = Cell{U'\u258C', 0x55FF55, pane_colour, false, true};  // not ▐ in the colours in force
  EXPECT_EQ(paint_changes(shown, wanted, codes, false),
            "<0,0>[55FF55/pane]\xF0\x9F\xAC\xBB [AA0000/pane]\xE2\x96\x84[AA0000/55FF55]\xE2\x96\x90"
            "[55FF55/pane]\xE2\x96\x8C[0]");
}

// Codes that also move right on a row, as most terminals can.
class RelativeCodes final : public TerminalCodes {
 public:
  std::string move(int row, int column) const override { return "<" + std::to_string(row) + "," + std::to_string(column) + ">"; }
  std::string move_right(int, int from, int to) const override { return ">" + std::to_string(to - from); }
  std::string attributes(const Cell&, const Cell* previous) const override { return previous ? "" : "[a]"; }
  std::string reset_attributes() const override { return "[0]"; }
};

TEST(TerminalCells, AGapInARowIsCrossedByMovingRight) {
  const RelativeCodes codes;
  Cells shown, wanted;
  shown.reset(8, 2);
  wanted.reset(8, 2);
  for (const auto& [row, col] : {std::pair{0, 1}, {0, 2}, {0, 5}, {1, 0}, {1, 7}}) wanted.at(row, col).glyph = U'x';
  // After the cell at column 2 the cursor stands at 3: two to the right; a new row moves there.
  EXPECT_EQ(paint_changes(shown, wanted, codes, false), "<0,1>[a]xx>2x<1,0>x>6x[0]");
}

TEST(TerminalCells, LastTextScreenEndsAtItsLastRowOrTheCursor) {
  const FakeCodes codes;
  Cells text;
  text.reset(6, 5, Cell{U' ', 0xAAAAAA, 0x000000});
  text.at(1, 1) = Cell{U'E', 0xAAAAAA, 0};
  text.at(1, 2) = Cell{U'5', 0xAAAAAA, 0};
  EXPECT_EQ(text_screen_lines(text, 0, codes), "\n[AAAAAA/000000] E5[0]\n");
  EXPECT_EQ(text_screen_lines(text, 4, codes), "\n[AAAAAA/000000] E5[0]\n\n\n");
  text.at(1, 1).glyph = U' ';
  text.at(1, 2).glyph = U' ';
  EXPECT_EQ(text_screen_lines(text, 0, codes), "");  // a cleared screen leaves nothing
  text.at(0, 5).bg = 0x00AA00;  // a coloured blank counts as something
  EXPECT_EQ(text_screen_lines(text, 0, codes), "[AAAAAA/000000]     [AAAAAA/00AA00] [0]\n");
}

// A 25-row text screen in fewer rows: blank rows go first, from the bottom; then a window that
// holds the cursor's row, moved no more than needed, and a last row that names what is hidden.
TEST(TerminalCells, TextScreenInFewerRows) {
  Cells screen;
  auto fill = [&screen](int blank_from) {
    screen.reset(80, 25, Cell{U' ', 0xAAAAAA, 0x0000AA});
    for (int row = 0; row < 25; ++row)
      if (row < blank_from) screen.at(row, 2) = Cell{static_cast<char32_t>(U'A' + row), 0xFFFFFF, 0x0000AA};
  };
  auto row_text = [](const Cells& cells, int row) {
    std::string text;
    for (int col = 0; col < cells.columns; ++col) text += static_cast<char>(cells.at(row, col).glyph);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  Cells out;
  std::vector<int> shown;
  int first = 0;

  fill(24);  // the bottom row blank: it is the one left out, no notice
  out.reset(80, 24);
  fit_text_rows(screen, 24, 0, first, out, shown);
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown.back(), 23);
  EXPECT_EQ(row_text(out, 23), "  X");

  fill(20);  // five blank rows: 20 rows hold the screen whole
  out.reset(80, 20);
  fit_text_rows(screen, 20, 3, first, out, shown);
  EXPECT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.back(), 19);

  fill(25);  // nothing blank: a window of 23 rows and the notice
  struct Step {
    int cursor_row, want_first;
    const char* notice;
  } steps[] = {
      {0, 0, "Rows 24-25 of 25 hidden (terminal 80x24)"},
      {24, 2, "Rows 1-2 of 25 hidden (terminal 80x24)"},
      {10, 2, "Rows 1-2 of 25 hidden (terminal 80x24)"},  // in view: the window stays
      {1, 1, "Rows 1, 25 of 25 hidden (terminal 80x24)"},
  };
  first = 0;
  for (const Step& s : steps) {
    out.reset(80, 24);
    fit_text_rows(screen, 24, s.cursor_row, first, out, shown);
    EXPECT_EQ(first, s.want_first) << s.cursor_row;
    ASSERT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown.back(), -1);
    EXPECT_EQ(shown.front(), s.want_first);
    EXPECT_EQ(row_text(out, 0), std::string("  ") + static_cast<char>('A' + s.want_first));
    EXPECT_EQ(row_text(out, 23), s.notice) << s.cursor_row;
  }
}

}  // namespace
}  // namespace vornake::host
#endif
