// SPDX-License-Identifier: GPL-2.0-or-later
// The video BIOS (interrupt 10h) and the EGA display memory as the services use them.
// Rows and columns here are 0-based, as the BIOS counts them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "services/platform/masked_writer.h"

namespace vornake::pc {

struct BiosModeGeometry {
  std::uint8_t mode;
  bool graphics;
  int width, height;      // pixels (text modes: of the 8x14 character cells)
  int columns, rows;      // text grid
  int cell_height;        // 8 or 14
  int page_bytes;         // distance between pages in screen memory
  int max_page_256k;      // highest page with 256 KB of display memory
  bool reading_200_line;  // palette registers read in the 200-line way (mode 0Dh)
  bool monochrome;        // BIOS mode 7
};

// Geometry of a BIOS mode this model provides (0-3, 7, 0Dh, 10h), or nullptr.
const BiosModeGeometry* bios_mode_geometry(std::uint8_t bios_mode);
const BiosModeGeometry& current_geometry();

// The BIOS default palette registers of a mode (16 registers and overscan).
std::array<std::uint8_t, 17> bios_default_palette(std::uint8_t bios_mode);

// Video 00h: set the mode; clears the screen, loads the mode's default palette, overscan 0,
// homes every page's cursor and shows page 0.
void video_set_mode(std::uint8_t bios_mode);
std::uint8_t video_get_mode();  // video 0Fh
// Video 01h / 03h: cursor shape (start line << 8 | end line, bit 13 = off).
void video_set_cursor_shape(std::uint16_t shape);
std::uint16_t video_cursor_shape();
// Video 02h / 03h: cursor position of a page (row << 8 | column).
void video_set_cursor_position(std::uint8_t page, int row, int column);
std::uint16_t video_cursor_position(std::uint8_t page);
void video_set_active_page(std::uint8_t page);  // which page the services write to
void video_set_visible_page(std::uint8_t page);  // video 05h
// Video 06h: scroll the window up by `lines` (0 clears it); the freed rows take `fill`
// (the attribute in text modes, the pixel colour in graphics modes).
void video_scroll_up(int lines, std::uint8_t fill, int top, int left, int bottom, int right);
// Video 09h: write a character with attribute `count` times at the page's cursor, cursor not moved.
// In graphics modes the whole cell is painted; attribute bit 7 xors the glyph onto the cell.
void video_write_char(std::uint8_t character, std::uint8_t attribute, std::uint8_t page, int count);
// Video 08h: the character at the page's cursor. In text modes the cell's character and
// attribute (char | attr << 8). In graphics modes the BIOS reads the pixels back: each pixel of
// any colour other than 0 is a set bit, and the cell's rows of bits are compared with the ROM
// font of the mode's cell height, character 0 first; the first glyph that matches exactly is
// the character (attribute byte 0), and a cell that matches none reads as character 0.
std::uint16_t video_read_char(std::uint8_t page);
// The same read-back at a given cell, the cursor left where it is.
std::uint16_t video_read_char_at(std::uint8_t page, int row, int column);
// The character the program wrote at a cell of `page`, as the screen shows it now, or 0. In
// text modes the cell's character. In graphics modes the character video 09h last drew there,
// when the cell's pixels (any colour other than 0 a set bit) still show its glyph exactly:
// a fill or a line that reads back as a block or line glyph is not text, nor is a character
// that was drawn over since.
std::uint8_t video_written_char_at(std::uint8_t page, int row, int column);
void video_set_border(std::uint8_t colour);                        // video 0Bh, BH = 0
void video_load_palette(const std::array<std::uint8_t, 17>& regs);  // video 10h/02h

// Video 12h/10h as the services call it (BH = 0FFh and CL = 0Fh preset).
struct EgaInformation {
  std::uint8_t monitor;      // BH: 0 colour, 1 monochrome (0FFh when no EGA answered)
  std::uint8_t memory_code;  // BL: 0..3 = 64..256 KB
  std::uint8_t switches;     // CL: feature switch setting (0Fh when no EGA answered)
};
EgaInformation video_ega_information();
// Video 1Ah/00h: AL (1Ah when supported) and the active display code in BL.
struct DisplayCombination {
  std::uint8_t al;
  std::uint8_t active_display;
};
DisplayCombination video_display_combination();

// Text-mode screen memory: one cell store (character and attribute) on a page.
void text_store_cell(std::uint8_t page, int row, int column, std::uint8_t character,
                     std::uint8_t attribute);
std::uint16_t text_read_cell(std::uint8_t page, int row, int column);  // char | attr << 8

// EGA planar memory of the active page. Pixel (x, y) is bit 7 - x mod 8 of byte
// y * width / 8 + x / 8 in each plane; plane p holds the attribute bit of value 2^p.
void plane_set_pixel(int x, int y, std::uint8_t attribute);
std::uint8_t plane_get_pixel(int x, int y);
// Solid run x0..x1 (inclusive) of row y: whole bytes are written at once.
void plane_fill_span(int x0, int x1, int y, std::uint8_t attribute);
// Solid rectangle x0..x1, y0..y1 (inclusive): every row as plane_fill_span does it.
void plane_fill_rect(int x0, int y0, int x1, int y1, std::uint8_t attribute);

// Graphics controller functions for write mode 0.
enum class EgaFunction : std::uint8_t { replace = 0x00, and_ = 0x08, or_ = 0x10, xor_ = 0x18 };
// One CPU write to A000h:offset of the active page: the planes enabled in `map_mask` take
// `data` combined by `function` with their latched byte, in the bits set in `bit_mask`.
void ega_write(std::uint32_t offset, std::uint8_t data, std::uint8_t map_mask,
               std::uint8_t bit_mask, EgaFunction function);
std::uint8_t ega_read_plane(int plane, std::uint32_t offset);

}  // namespace vornake::pc

namespace vornake::pc {
std::uint8_t video_active_page();
std::uint8_t video_visible_page();
}  // namespace vornake::pc
