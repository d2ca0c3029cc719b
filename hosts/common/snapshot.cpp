// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/snapshot.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "hosts/common/cp437.h"
#include "hosts/common/flash_filter.h"
#include "hosts/common/output_file.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::host {

namespace {

// libpng's own handler would print its message on standard error; the message goes into the
// exception instead, which names the file.
[[noreturn]] void png_failure(png_structp png, png_const_charp message) {
  auto* kept = static_cast<std::string*>(png_get_error_ptr(png));
  *kept = message ? message : "unknown error";
  if (errno != 0) *kept += std::string(" (") + std::strerror(errno) + ")";
  png_longjmp(png, 1);
}

}  // namespace

void write_png(const std::string& path, const pc::RgbFrame& frame) {
  OutputFile file(path);  // the name gets the picture only when all of it is written
  std::string failure;
  errno = 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, &png_failure, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot start PNG output");
  }
  std::vector<png_byte> row(static_cast<std::size_t>(frame.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path + ": " + failure);
  }
  png_init_io(png, file.stream());
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  file.commit();  // a full disk shows only when the buffered rest goes out
}

std::string text_grid_utf8() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  std::string out;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      // What the video BIOS reads back at the cell: in graphics modes the character whose glyph
      // the cell's pixels show, 0 (a blank) where they show none.
      const auto ch = static_cast<std::uint8_t>(pc::video_read_char_at(pc::video_visible_page(), r, c) & 0xFF);
      out += utf8_encode(cp437_to_unicode(ch));
    }
    out += '\n';
  }
  return out;
}

std::string last_text_screen_utf8() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  if (g.graphics) return {};
  const std::uint8_t page = pc::video_visible_page();
  auto character = [&](int r, int c) { return static_cast<std::uint8_t>(pc::video_read_char_at(page, r, c) & 0xFF); };
  auto blank = [](std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; };
  int last_row = -1;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c)
      if (!blank(character(r, c))) last_row = r;
  if (last_row < 0) return {};
  const int cursor_row = pc::video_cursor_position(page) >> 8;
  const int count = std::min(g.rows, std::max(last_row + 1, cursor_row));
  std::string out;
  for (int r = 0; r < count; ++r) {
    int end = g.columns;
    while (end > 0 && blank(character(r, end - 1))) --end;
    for (int c = 0; c < end; ++c) out += utf8_encode(cp437_to_unicode(character(r, c)));
    out += '\n';
  }
  return out;
}

void write_snapshot(const std::string& path, FlashFilter* filter) {
  const auto kind = snapshot_kind(path);
  if (!kind) throw std::runtime_error("a snapshot is FILE.png or FILE.txt, not " + path);
  if (*kind == SnapshotKind::text) {
    OutputFile file(path);
    const std::string text = text_grid_utf8();
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size())
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    file.commit();
    return;
  }
  pc::RgbFrame frame;
  if (filter)
    render_visible_screen_through(*filter, frame);
  else
    pc::render_visible_screen(frame);
  write_png(path, frame);
}

}  // namespace vornake::host
