// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/video_bios.h"

#include <algorithm>
#include <cstring>

#include "services/platform/host_port.h"
#include "services/platform/machine.h"
#include "services/platform/rom_fonts.h"

namespace vornake::pc {
namespace {

constexpr BiosModeGeometry geometries[] = {
    // mode, graphics, width, height, columns, rows, cell, page bytes, max page, 200-line, mono
    {0x00, false, 320, 350, 40, 25, 14, 2048, 7, false, false},
    {0x01, false, 320, 350, 40, 25, 14, 2048, 7, false, false},
    {0x02, false, 640, 350, 80, 25, 14, 4096, 3, false, false},
    {0x03, false, 640, 350, 80, 25, 14, 4096, 3, false, false},
    {0x07, false, 720, 350, 80, 25, 14, 4096, 0, false, true},
    {0x0D, true, 320, 200, 40, 25, 8, 0x2000, 7, true, false},
    {0x10, true, 640, 350, 80, 25, 14, 0x8000, 1, false, false},
};

VideoHardware& video() { return machine.video; }

std::uint32_t page_base(std::uint8_t page) {
  return static_cast<std::uint32_t>(page) * static_cast<std::uint32_t>(current_geometry().page_bytes);
}

// What a write changed, for the hosts' change counters.
// The graphics controller's set/reset value with every plane enabled: each plane's byte all
// ones where the attribute has that plane's bit.
std::uint32_t set_reset_word(std::uint8_t attribute) {
  return ((attribute & 1) ? 0x000000FFu : 0u) | ((attribute & 2) ? 0x0000FF00u : 0u) |
         ((attribute & 4) ? 0x00FF0000u : 0u) | ((attribute & 8) ? 0xFF000000u : 0u);
}

void picture_shown() {
  ++video().changes;
  ++video().picture_changes;
}
void colours_shown() {
  ++video().changes;
  ++video().colour_changes;
}

const std::uint8_t* glyph(std::uint8_t character, int cell_height) {
  return cell_height == 8 ? &rom_font_8x8[character * 8u] : &rom_font_8x14[character * 14u];
}

constexpr int character_columns = 80, character_rows = 25;
std::uint8_t& graphics_character(std::uint8_t page, int row, int column) {
  return video().graphics_characters[static_cast<std::size_t>(((page & 7) * character_rows + row) * character_columns + column)];
}

// A graphics cell's rows of pixels as bits: set for any colour other than 0. False when the
// cell lies outside display memory.
bool cell_bits(std::uint8_t page, int row, int column, std::array<std::uint8_t, 14>& cell) {
  const BiosModeGeometry& g = current_geometry();
  const auto& v = video();
  const int bytes_per_row = g.width / 8;
  for (int line = 0; line < g.cell_height; ++line) {
    const std::uint32_t offset = page_base(page) + static_cast<std::uint32_t>((row * g.cell_height + line) * bytes_per_row + column);
    if (offset >= 65536) return false;
    cell[static_cast<std::size_t>(line)] =
        static_cast<std::uint8_t>(v.planes[0][offset] | v.planes[1][offset] | v.planes[2][offset] | v.planes[3][offset]);
  }
  return true;
}

}  // namespace

const BiosModeGeometry* bios_mode_geometry(std::uint8_t bios_mode) {
  for (const auto& g : geometries)
    if (g.mode == bios_mode) return &g;
  return nullptr;
}

const BiosModeGeometry& current_geometry() {
  // The mode changes rarely and pixels are written millions of times: remember the last lookup.
  static const BiosModeGeometry* cached = &geometries[3];
  if (cached->mode != video().bios_mode) {
    const BiosModeGeometry* g = bios_mode_geometry(video().bios_mode);
    cached = g ? g : &geometries[3];
  }
  return *cached;
}

std::array<std::uint8_t, 17> bios_default_palette(std::uint8_t bios_mode) {
  if (bios_mode == 0x0D)
    return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
  if (bios_mode == 0x07)
    return {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
            0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00};
  return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
}

void video_set_mode(std::uint8_t bios_mode) {
  const BiosModeGeometry* g = bios_mode_geometry(bios_mode);
  if (!g) return;  // the BIOS ignores modes it does not have
  auto& v = video();
  v.bios_mode = bios_mode;
  v.graphics_characters.fill(0);
  if (g->graphics) {
    v.planes.clear();
  } else {
    for (std::size_t i = 0; i < v.text_memory.size(); i += 2) {
      v.text_memory[i] = ' ';
      v.text_memory[i + 1] = 0x07;
    }
  }
  v.palette_registers = bios_default_palette(bios_mode);
  v.cursor_words.fill(0);
  v.active_page = 0;
  v.visible_page = 0;
  v.cursor_shape = g->monochrome ? 0x0B0C : 0x0607;
  v.border = 0;
  picture_shown();
  ++v.colour_changes;
  if (machine.host) machine.host->pace(PacePoint::mode_set);
}

std::uint8_t video_get_mode() { return video().bios_mode; }

void video_set_cursor_shape(std::uint16_t shape) {
  video().cursor_shape = shape;
  picture_shown();
}
std::uint16_t video_cursor_shape() { return video().cursor_shape; }

void video_set_cursor_position(std::uint8_t page, int row, int column) {
  if (page > 7) return;
  video().cursor_words[page] = static_cast<std::uint16_t>((row & 0xFF) << 8 | (column & 0xFF));
  if (page == video().visible_page) picture_shown();
}

std::uint16_t video_cursor_position(std::uint8_t page) {
  return page > 7 ? 0 : video().cursor_words[page];
}

void video_set_active_page(std::uint8_t page) { video().active_page = page; }

void video_set_visible_page(std::uint8_t page) {
  video().visible_page = page;
  picture_shown();
}

void video_scroll_up(int lines, std::uint8_t fill, int top, int left, int bottom, int right) {
  const BiosModeGeometry& g = current_geometry();
  top = std::clamp(top, 0, g.rows - 1);
  bottom = std::clamp(bottom, 0, g.rows - 1);
  left = std::clamp(left, 0, g.columns - 1);
  right = std::clamp(right, 0, g.columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  auto& v = video();
  if (!g.graphics) {
    const std::uint32_t base = page_base(v.active_page);
    auto cell = [&](int r, int c) { return v.text_memory.data() + base + (r * g.columns + c) * 2; };
    const std::size_t run = static_cast<std::size_t>(right - left + 1) * 2;  // character and attribute
    for (int r = top; r <= bottom; ++r) {
      std::uint8_t* to = cell(r, left);
      if (r + lines <= bottom) {
        std::memmove(to, cell(r + lines, left), run);
      } else {
        for (std::size_t i = 0; i < run; i += 2) {
          to[i] = ' ';
          to[i + 1] = fill;
        }
      }
    }
  } else {
    const int bytes_per_row = g.width / 8;
    const std::uint32_t base = page_base(v.active_page);
    const int y0 = top * g.cell_height, y1 = (bottom + 1) * g.cell_height - 1;
    const int shift = lines * g.cell_height;
    const std::size_t run = static_cast<std::size_t>(right - left + 1);
    for (int r = top; r <= bottom; ++r) {
      std::uint8_t* to = &graphics_character(v.active_page, r, left);
      if (r + lines <= bottom)
        std::memmove(to, &graphics_character(v.active_page, r + lines, left), run);
      else
        std::fill_n(to, run, std::uint8_t{0});
    }
    std::uint32_t* words = v.planes.words() + base;
    const std::uint32_t value = set_reset_word(fill);
    for (int y = y0; y <= y1; ++y) {
      std::uint32_t* to = words + y * bytes_per_row + left;
      if (y + shift <= y1)
        std::memmove(to, words + (y + shift) * bytes_per_row + left, run * sizeof(std::uint32_t));
      else
        std::fill_n(to, run, value);
    }
  }
  picture_shown();
}

void video_write_char(std::uint8_t character, std::uint8_t attribute, std::uint8_t page, int count) {
  const BiosModeGeometry& g = current_geometry();
  auto& v = video();
  const int row = v.cursor_words[page & 7] >> 8;
  int column = v.cursor_words[page & 7] & 0xFF;
  for (; count > 0 && column < g.columns; --count, ++column) {
    if (row >= g.rows) break;
    if (!g.graphics) {
      text_store_cell(page, row, column, character, attribute);
      continue;
    }
    graphics_character(page, row, column) = character;
    const int bytes_per_row = g.width / 8;
    const std::uint32_t base = page_base(page);
    const std::uint8_t* rows = glyph(character, g.cell_height);
    for (int line = 0; line < g.cell_height; ++line) {
      const std::uint32_t offset = base + static_cast<std::uint32_t>((row * g.cell_height + line) * bytes_per_row + column);
      // The glyph row in every plane whose attribute bit is set.
      const std::uint32_t bits = set_reset_word(attribute) & (rows[line] * 0x01010101u);
      std::uint32_t& word = v.planes.words()[offset];
      word = (attribute & 0x80) ? word ^ bits : bits;
    }
  }
  picture_shown();
}

std::uint16_t video_read_char(std::uint8_t page) {
  const std::uint16_t cursor = video().cursor_words[page & 7];
  return video_read_char_at(page, cursor >> 8, cursor & 0xFF);
}

std::uint16_t video_read_char_at(std::uint8_t page, int row, int column) {
  const BiosModeGeometry& g = current_geometry();
  if (row < 0 || row >= g.rows || column < 0 || column >= g.columns) return 0;
  if (!g.graphics) return text_read_cell(page, row, column);
  std::array<std::uint8_t, 14> cell{};
  if (!cell_bits(page, row, column, cell)) return 0;
  for (int character = 0; character < 256; ++character) {
    if (std::memcmp(glyph(static_cast<std::uint8_t>(character), g.cell_height), cell.data(),
                    static_cast<std::size_t>(g.cell_height)) == 0)
      return static_cast<std::uint16_t>(character);
  }
  return 0;
}

std::uint8_t video_written_char_at(std::uint8_t page, int row, int column) {
  const BiosModeGeometry& g = current_geometry();
  if (row < 0 || row >= g.rows || column < 0 || column >= g.columns) return 0;
  if (!g.graphics) return static_cast<std::uint8_t>(text_read_cell(page, row, column) & 0xFF);
  const std::uint8_t character = graphics_character(page, row, column);
  std::array<std::uint8_t, 14> cell{};
  if (character == 0 || !cell_bits(page, row, column, cell)) return 0;
  return std::memcmp(glyph(character, g.cell_height), cell.data(), static_cast<std::size_t>(g.cell_height)) == 0
             ? character
             : 0;
}

void video_set_border(std::uint8_t colour) {
  video().border = colour;
  colours_shown();
}

void video_load_palette(const std::array<std::uint8_t, 17>& regs) {
  for (std::size_t i = 0; i < 17; ++i) video().palette_registers[i] = regs[i] & 0x3F;
  colours_shown();
  if (machine.host) machine.host->pace(PacePoint::palette_loaded);
}

EgaInformation video_ega_information() {
  switch (machine.config.adapter) {
    case Adapter::vga:
    case Adapter::ega:
    case Adapter::ega_mono: {
      const unsigned kb = std::clamp(machine.config.display_memory_kb, 64u, 256u);
      return {static_cast<std::uint8_t>(machine.config.adapter == Adapter::ega_mono ? 1 : 0),
              static_cast<std::uint8_t>(kb / 64 - 1), 0x09};
    }
    default:
      return {0xFF, 0x10, 0x0F};  // no EGA: the registers come back as preset
  }
}

DisplayCombination video_display_combination() {
  if (machine.config.adapter == Adapter::vga) return {0x1A, 0x08};
  return {0x00, 0x00};
}

void text_store_cell(std::uint8_t page, int row, int column, std::uint8_t character,
                     std::uint8_t attribute) {
  const BiosModeGeometry& g = current_geometry();
  const std::uint32_t at = page_base(page) + static_cast<std::uint32_t>((row * g.columns + column) * 2);
  if (at + 1 >= video().text_memory.size()) return;
  video().text_memory[at] = character;
  video().text_memory[at + 1] = attribute;
  if (page == video().visible_page) picture_shown();
}

std::uint16_t text_read_cell(std::uint8_t page, int row, int column) {
  const BiosModeGeometry& g = current_geometry();
  const std::uint32_t at = page_base(page) + static_cast<std::uint32_t>((row * g.columns + column) * 2);
  if (at + 1 >= video().text_memory.size()) return 0;
  return static_cast<std::uint16_t>(video().text_memory[at] | video().text_memory[at + 1] << 8);
}

void plane_set_pixel(int x, int y, std::uint8_t attribute) {
  const BiosModeGeometry& g = current_geometry();
  const std::uint32_t offset = page_base(video().active_page) + static_cast<std::uint32_t>(y * (g.width / 8) + (x >> 3));
  const std::uint32_t mask = (0x80u >> (x & 7)) * 0x01010101u;
  std::uint32_t& word = video().planes.words()[offset];
  word = (word & ~mask) | (set_reset_word(attribute) & mask);
  picture_shown();
}

std::uint8_t plane_get_pixel(int x, int y) {
  const BiosModeGeometry& g = current_geometry();
  const std::uint32_t offset = page_base(video().active_page) + static_cast<std::uint32_t>(y * (g.width / 8) + (x >> 3));
  const int bit = 7 - (x & 7);
  std::uint8_t a = 0;
  const std::uint32_t word = video().planes.words()[offset] >> bit;
  for (int p = 0; p < 4; ++p) a |= static_cast<std::uint8_t>((word >> (8 * p) & 1) << p);
  return a;
}

namespace {
// Rows y0..y1 of the run x0..x1 (inclusive) in every plane: the partial end bytes through
// their bit masks, the whole bytes between them at once.
void fill_rows(int x0, int x1, int y0, int y1, std::uint8_t attribute) {
  const BiosModeGeometry& g = current_geometry();
  const int bytes_per_row = g.width / 8;
  const std::uint32_t base = page_base(video().active_page);
  const int b0 = x0 >> 3, b1 = x1 >> 3;
  const std::uint32_t first = (0xFFu >> (x0 & 7)) * 0x01010101u;
  const std::uint32_t last = (0xFFu << (7 - (x1 & 7)) & 0xFFu) * 0x01010101u;
  const std::uint32_t colour = set_reset_word(attribute);
  const bool uniform = colour == 0 || colour == 0xFFFFFFFFu;
  auto put = [&](std::uint32_t& word, std::uint32_t mask) { word = (word & ~mask) | (colour & mask); };
  std::uint32_t* row = video().planes.words() + base + static_cast<std::uint32_t>(y0 * bytes_per_row);
  if (b0 == b1) {
    for (int y = y0; y <= y1; ++y, row += bytes_per_row) put(row[b0], first & last);
  } else {
    // The row's whole bytes, the same count on every row; attributes 0 and 15 give every
    // byte of the run the same value.
    const auto whole = static_cast<std::size_t>(b1 - b0 - 1);
    const int byte = static_cast<int>(colour & 0xFF);
    for (int y = y0; y <= y1; ++y, row += bytes_per_row) {
      put(row[b0], first);
      if (uniform)
        std::memset(row + b0 + 1, byte, whole * 4);
      else
        std::fill_n(row + b0 + 1, whole, colour);
      put(row[b1], last);
    }
  }
  picture_shown();
}
}  // namespace

void plane_fill_span(int x0, int x1, int y, std::uint8_t attribute) {
  if (x1 < x0) return;
  fill_rows(x0, x1, y, y, attribute);
}

void plane_fill_rect(int x0, int y0, int x1, int y1, std::uint8_t attribute) {
  if (x1 < x0 || y1 < y0) return;
  fill_rows(x0, x1, y0, y1, attribute);
}

MaskedWriter::MaskedWriter(std::uint8_t attribute)
    : writes_{video().planes.words() + page_base(video().active_page), set_reset_word(attribute),
              std::uint64_t{set_reset_word(attribute)} * 0x100000001u},
      limit_(static_cast<std::uint32_t>(PlaneMemory::plane_bytes) - page_base(video().active_page)) {}

MaskedWriter::~MaskedWriter() { picture_shown(); }

void ega_write(std::uint32_t offset, std::uint8_t data, std::uint8_t map_mask,
               std::uint8_t bit_mask, EgaFunction function) {
  const std::uint32_t at = page_base(video().active_page) + offset;
  if (at >= 65536) return;
  for (int p = 0; p < 4; ++p) {
    if (!(map_mask >> p & 1)) continue;
    const std::uint8_t latch = video().planes.get(p, at);
    std::uint8_t value = data;
    switch (function) {
      case EgaFunction::replace: break;
      case EgaFunction::and_: value = static_cast<std::uint8_t>(data & latch); break;
      case EgaFunction::or_: value = static_cast<std::uint8_t>(data | latch); break;
      case EgaFunction::xor_: value = static_cast<std::uint8_t>(data ^ latch); break;
    }
    video().planes.set(p, at, static_cast<std::uint8_t>((value & bit_mask) | (latch & ~bit_mask)));
  }
  picture_shown();
}

std::uint8_t ega_read_plane(int plane, std::uint32_t offset) {
  const std::uint32_t at = page_base(video().active_page) + offset;
  return at < 65536 ? video().planes.get(plane & 3, at) : 0;
}

}  // namespace vornake::pc

namespace vornake::pc {
std::uint8_t video_active_page() { return machine.video.active_page; }
std::uint8_t video_visible_page() { return machine.video.visible_page; }
}  // namespace vornake::pc
