// SPDX-License-Identifier: GPL-2.0-or-later
// Screen modes, colours and palette: which mode is active, the text attribute, the draw and
// text colours, the palette table, and taking over and giving back the display.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace vornake {

// An argument that a statement leaves out keeps the current setting.
using Arg16 = std::optional<std::int16_t>;
inline constexpr std::nullopt_t omitted = std::nullopt;

struct ModeInfo {
  int screen_mode;          // 0, 7 or 9 as the programs pass it
  std::uint8_t bios_mode;   // 0-3, 7, 0Dh, 10h
  bool graphics;
  int width, height;        // pixels (graphics modes)
  int columns, rows;        // text grid
  int cell_height;          // 8 or 14 in the graphics modes
  int highest_attribute;
  int highest_page;
  bool reading_200_line;
};

struct Palette {
  std::array<std::uint8_t, 16> registers;  // EGA colour numbers 0-63 for attributes 0-15
  std::uint8_t overscan;
};

struct TextCursor {
  int row = 1;     // 1..R
  int column = 1;  // 1..C, 0 = wrap pending
};

struct DisplayState {
  ModeInfo current{};
  std::uint8_t start_mode = 3;
  std::uint8_t text_attribute = 7;
  std::uint8_t border_colour = 0;
  std::uint8_t draw_colour = 15;
  std::uint8_t text_colour = 15;
  Palette palette{};
  std::uint8_t active_page = 0;
  std::uint8_t visible_page = 0;
  TextCursor cursor{};
};

extern DisplayState display;

// The default palette table (00 01 02 03 04 05 14 07 38..3F, overscan 0), or its monochrome
// form for an EGA on a monochrome monitor.
Palette default_palette();

void set_screen_mode(Arg16 mode, Arg16 colour_switch = omitted, Arg16 active_page = omitted,
                     Arg16 visible_page = omitted);
void set_colour(Arg16 foreground, Arg16 background = omitted, Arg16 border = omitted);
void clear_screen();
void init_display();
void restore_display();

// ModeInfo of a BIOS mode with the display memory found at start-up.
ModeInfo mode_info_for(std::uint8_t bios_mode);

}  // namespace vornake
