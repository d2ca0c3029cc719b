#include "services/platform/screen_render.h"

#include "services/platform/machine.h"
#include "services/platform/rom_fonts.h"
#include "services/platform/video_bios.h"

namespace vornake::pc {

std::uint32_t ega_colour_rgb(std::uint8_t colour, bool reading_200_line) {
  std::uint32_t r, g, b;
  if (reading_200_line) {
    const std::uint32_t bright = (colour & 0x10) ? 0x55 : 0;
    b = ((colour & 1) ? 0xAA : 0) + bright;
    g = ((colour & 2) ? 0xAA : 0) + bright;
    r = ((colour & 4) ? 0xAA : 0) + bright;
    if ((colour & 0x17) == 0x06) g = 0x55;  // red and green without intensity show as brown
  } else {
    b = ((colour & 1) ? 0xAA : 0) + ((colour & 8) ? 0x55 : 0);
    g = ((colour & 2) ? 0xAA : 0) + ((colour & 16) ? 0x55 : 0);
    r = ((colour & 4) ? 0xAA : 0) + ((colour & 32) ? 0x55 : 0);
  }
  return r << 16 | g << 8 | b;
}

namespace {

void render_planes(RgbFrame& out, const BiosModeGeometry& g, const std::uint32_t* rgb) {
  const auto& v = machine.video;
  const int bytes_per_row = g.width / 8;
  const std::size_t base = static_cast<std::size_t>(v.visible_page) * static_cast<std::size_t>(g.page_bytes);
  std::uint32_t* px = out.pixels.data();
  for (int y = 0; y < g.height; ++y) {
    for (int xb = 0; xb < bytes_per_row; ++xb) {
      const std::size_t at = base + static_cast<std::size_t>(y * bytes_per_row + xb);
      const unsigned p0 = v.planes[0][at], p1 = v.planes[1][at], p2 = v.planes[2][at], p3 = v.planes[3][at];
      for (int bit = 7; bit >= 0; --bit) {
        const unsigned a = (p0 >> bit & 1) | (p1 >> bit & 1) << 1 | (p2 >> bit & 1) << 2 | (p3 >> bit & 1) << 3;
        *px++ = rgb[a];
      }
    }
  }
}

void render_text(RgbFrame& out, const BiosModeGeometry& g, const std::uint32_t* rgb, bool blink_on) {
  const auto& v = machine.video;
  const int cell_w = g.monochrome ? 9 : 8;
  const std::size_t base = static_cast<std::size_t>(v.visible_page) * static_cast<std::size_t>(g.page_bytes);
  const std::uint16_t cursor = v.cursor_words[v.visible_page & 7];
  const int cursor_row = cursor >> 8, cursor_col = cursor & 0xFF;
  const int shape_start = v.cursor_shape >> 8 & 0x1F, shape_end = v.cursor_shape & 0x1F;
  const bool cursor_shown = blink_on && !(v.cursor_shape & 0x2000) && shape_start <= shape_end;
  // An 8-line cursor shape is stretched over the 14-line cell, as the EGA BIOS does.
  const int cur_top = shape_end < 8 ? shape_start * 14 / 8 : shape_start;
  const int cur_bottom = shape_end < 8 ? shape_end * 14 / 8 + 1 : shape_end;
  for (int row = 0; row < g.rows; ++row) {
    for (int col = 0; col < g.columns; ++col) {
      const std::size_t at = base + static_cast<std::size_t>((row * g.columns + col) * 2);
      const std::uint8_t ch = v.text_memory[at], attr = v.text_memory[at + 1];
      std::uint32_t fg, bg;
      if (g.monochrome) {
        const bool inverse = (attr & 0x77) == 0x70;
        const std::uint32_t on = (attr & 0x08) ? 0xFFFFFF : 0xAAAAAA;
        fg = inverse ? 0 : ((attr & 0x07) ? on : 0);
        bg = inverse ? 0xAAAAAA : 0;
      } else {
        fg = rgb[attr & 0x0F];
        bg = rgb[attr >> 4 & 0x07];
      }
      if ((attr & 0x80) && !blink_on) fg = bg;
      const std::uint8_t* glyph = &rom_font_8x14[ch * 14u];
      for (int line = 0; line < 14; ++line) {
        std::uint8_t bits = glyph[line];
        if (row == cursor_row && col == cursor_col && cursor_shown && line >= cur_top && line <= cur_bottom) bits = 0xFF;
        std::uint32_t* px = out.pixels.data() + static_cast<std::size_t>((row * 14 + line) * out.width + col * cell_w);
        for (int x = 0; x < 8; ++x) px[x] = (bits >> (7 - x) & 1) ? fg : bg;
        if (cell_w == 9) px[8] = (ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
      }
    }
  }
}

}  // namespace

void render_visible_screen(RgbFrame& out, bool blink_phase_on) {
  const BiosModeGeometry& g = current_geometry();
  out.width = g.graphics ? g.width : g.columns * (g.monochrome ? 9 : 8);
  out.height = g.graphics ? g.height : g.rows * 14;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  std::uint32_t rgb[16];
  for (int a = 0; a < 16; ++a) rgb[a] = ega_colour_rgb(machine.video.palette_registers[a], g.reading_200_line);
  if (g.graphics)
    render_planes(out, g, rgb);
  else
    render_text(out, g, rgb, blink_phase_on);
}

}  // namespace vornake::pc
