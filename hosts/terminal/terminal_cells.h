// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's character cells: what the model's screen looks like as cells (text grid,
// half-block picture, or a notice), and the output that turns one set of cells into another.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/platform/screen_render.h"

namespace vornake::host {

// A colour the terminal chooses itself (its default foreground or background).
inline constexpr std::uint32_t default_colour = 0xFF000000;
// The background of a picture whose colour the terminal is told apart from the cells (the
// pane's default background, set to palette register 0's colour): a flash then changes that
// one colour and no cell. Only ever a cell's background; written as the default background.
inline constexpr std::uint32_t pane_colour = 0xFE000000;
inline constexpr char32_t upper_half_block = U'\u2580';
inline constexpr char32_t lower_half_block = U'\u2584';
inline constexpr char32_t full_block = U'\u2588';

struct Cell {
  char32_t glyph = U' ';
  std::uint32_t fg = default_colour;  // 0xRRGGBB or default_colour
  std::uint32_t bg = default_colour;
  bool blink = false;
  // A cell of a character picture: any block element that fills the other parts, in the
  // colours swapped, shows the same (a text cell's character is kept as it is).
  bool any_form = false;
  bool operator==(const Cell&) const = default;
};

struct Cells {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;
  void reset(int new_columns, int new_rows, const Cell& fill = {});
  Cell& at(int row, int column) { return cells[static_cast<std::size_t>(row * columns + column)]; }
  const Cell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
};

// The visible text page of the model in a text mode, at (top, left) of `out`, each cell in its
// attribute's colours through the palette registers.
void compose_text_screen(Cells& out, int top, int left);

// Where a picture of frame_width x frame_height pixels, shown at 4:3, fits in a terminal of
// columns x rows when each cell shows two pixels one above the other. Never larger than the
// frame itself.
struct PictureFit {
  int columns, rows;
};
PictureFit fit_picture(int frame_width, int frame_height, int columns, int rows);

// Samples `frame` into columns x rows half-block cells at (top, left) of `out`: each cell is
// an upper half block with the upper pixel as foreground and the lower as background. Each
// pixel stands for a box of the frame; the box shows the colour that covers most of it among
// those other than `background`, or `background` when it has none, so one-pixel lines survive
// the reduction.
void compose_half_blocks(const pc::RgbFrame& frame, std::uint32_t background, Cells& out, int top, int left,
                         int columns, int rows);

// The text the program wrote on a graphics screen (hosts/common/written_text.h: characters
// the video BIOS drew whose glyphs are still there, never a fill or a line that looks like a
// glyph) drawn as text over a character picture of columns x rows at (top, left): each
// character in the colour most of its cell's pixels have other than `background`, on the
// picture's cell. A view for reading the captions; where the picture has fewer cells than the
// text grid, later characters of a squeezed row take the place of earlier ones.
void overlay_captions(const pc::RgbFrame& frame, std::uint32_t background, Cells& out, int top, int left,
                      int columns, int rows);

// The cells of the text the program wrote, in `frame`, set to `background`: the picture the
// captions go over, which then keeps no coarse copy of their glyphs beside them.
void erase_written_text(pc::RgbFrame& frame, std::uint32_t background);

// A character picture whose parts (a sextant's sixth, half a cell) are parts_across x
// parts_down for a screen of frame_width x frame_height pixels cannot draw the screen's glyphs
// legibly: one part stands for more than two pixels across or down.
bool glyphs_too_coarse(int frame_width, int frame_height, int parts_across, int parts_down);

// A text screen taller than the terminal, shown in `rows` rows: first rows that are blank
// from edge to edge (one colour, no character) are left out, from the bottom up; if that is
// not enough, the last row says which rows are hidden and the others show a window of the
// screen that holds `follow_row` (the cursor's row), moved no more than needed from the
// window shown before (`first_row`, updated). `shown_rows` gets, for each terminal row, the
// screen row it shows (-1 for the notice).
void fit_text_rows(const Cells& screen, int rows, int follow_row, int& first_row, Cells& out,
                   std::vector<int>& shown_rows);

// Lines of text in the terminal's own colours, centred, cut to the width.
void compose_notice(Cells& out, const std::vector<std::string>& lines);

// The control sequences an output needs; the terminal device gives them from terminfo.
class TerminalCodes {
 public:
  virtual ~TerminalCodes() = default;
  virtual std::string move(int row, int column) const = 0;
  // From (row, from) to (row, to) on the same row, to > from: a shorter code where the
  // terminal has one.
  virtual std::string move_right(int row, int from, int to) const {
    (void)from;
    return move(row, to);
  }
  // Switches the colours and blinking from those of `previous` (nullptr: unknown) to `cell`'s.
  virtual std::string attributes(const Cell& cell, const Cell* previous) const = 0;
  virtual std::string reset_attributes() const = 0;
  // The terminal shows the cells' colours (false: only its own, with reverse video).
  virtual bool draws_colours() const { return true; }
};

// The output that turns `shown` into `wanted` (same size): only cells that differ are
// written. With `keep_last_cell` the bottom right cell is left alone, for terminals that
// scroll when it is written. A half block is written in whichever of its equal forms (upper
// or lower half block, a blank or a full block for one colour) needs the fewest colour
// changes, so what a flash of the background changes costs few bytes a cell. A cell with
// pane_colour is written in the form that has it as the background.
std::string paint_changes(const Cells& shown, const Cells& wanted, const TerminalCodes& codes, bool keep_last_cell);

// The rows of the text screen as they stay in the terminal after the program: up to the last
// row with something on it or the cursor's row, trailing black blanks left out, each row
// ending in a line feed.
std::string text_screen_lines(const Cells& text, int cursor_row, const TerminalCodes& codes);

}  // namespace vornake::host
