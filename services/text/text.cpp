// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/text/text.h"

#include "services/frame/frame.h"
#include "services/frame/machine_profile.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/host_port.h"
#include "services/platform/video_bios.h"

namespace vornake {
namespace {

constexpr std::uint16_t cursor_off_bit = 0x2000;

int rows() { return display.current.rows; }
int columns() { return display.current.columns; }

void bios_cursor_to(int row, int column) {
  pc::video_set_cursor_position(display.active_page, row - 1, column > 0 ? column - 1 : 0);
}

// Scrolls rows 1 to R-1 up by one; the cursor becomes (R-1, 1).
void scroll_window() {
  if (display.current.graphics) {
    pc::video_scroll_up(1, 0, 0, 0, rows() - 2, columns() - 1);
    pc::video_set_cursor_position(display.active_page, rows() - 2, 0);
  } else {
    pc::video_scroll_up(1, display.text_attribute, 0, 0, rows() - 2, columns() - 1);
  }
  display.cursor = TextCursor{rows() - 1, 1};
}

void write_cell(std::uint8_t b) {
  const TextCursor& c = display.cursor;
  if (display.current.graphics) {
    bios_cursor_to(c.row, c.column);
    pc::video_write_char(b, display.text_colour, display.active_page, 1);
  } else {
    pc::text_store_cell(display.active_page, c.row - 1, c.column - 1, b, display.text_attribute);
  }
}

void pace_text() { pc::host_pace(pc::PacePoint::text_written); }

}  // namespace

void locate(Arg16 row, Arg16 column) {
  if (row && (*row < 1 || *row > rows())) raise_error(5);
  if (column && (*column < 1 || *column > columns())) raise_error(5);
  if (row) display.cursor.row = *row;
  if (column) display.cursor.column = *column;
  store_cursor();
}

void write_text_byte(std::uint8_t b, bool last) {
  TextCursor& c = display.cursor;
  if (c.column == 0) scroll_window();
  write_cell(b);
  if (++c.column > columns()) {
    c.column = 1;
    if (++c.row >= rows()) {
      c.row = rows() - 1;
      if (last)
        c.column = 0;
      else
        scroll_window();
    }
  }
  if (display.current.graphics) bios_cursor_to(c.row, c.column);
}

void write_text_bytes(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    write_text_byte(static_cast<std::uint8_t>(bytes[i]), i + 1 == bytes.size());
  store_cursor();
  pace_text();
}

void print_string(const ByteString& s) {
  const int n = static_cast<int>(s.size());
  if (n == 0) return;
  if (display.cursor.column + n - 1 > columns() && n <= columns()) end_line();
  write_text_bytes(s.view());
}

void end_line() {
  TextCursor& c = display.cursor;
  if (c.column == 0) scroll_window();
  c.column = 1;
  if (++c.row >= rows()) {
    c.row = rows() - 1;
    scroll_window();
  }
  store_cursor();
}

void print_line(const ByteString& s) {
  print_string(s);
  end_line();
}

void init_text_cursor() {
  const std::uint16_t at = pc::video_cursor_position(display.active_page);
  display.cursor = TextCursor{(at >> 8) + 1, (at & 0xFF) + 1};
  if (display.cursor.row > rows()) display.cursor.row = rows();
  if (display.cursor.column > columns()) display.cursor.column = columns();
  if (display.cursor.row == rows()) end_line();
  hide_hardware_cursor();
}

void store_cursor() { bios_cursor_to(display.cursor.row, display.cursor.column); }

void hide_hardware_cursor() {
  pc::video_set_cursor_shape(static_cast<std::uint16_t>(machine_profile.start_cursor_shape | cursor_off_bit));
}

void restore_hardware_cursor() {
  pc::video_set_cursor_position(display.visible_page, display.cursor.row - 1,
                                display.cursor.column > 0 ? display.cursor.column - 1 : 0);
  pc::video_set_cursor_shape(machine_profile.start_cursor_shape);
}

void show_hardware_cursor() {
  pc::video_set_cursor_position(display.visible_page, display.cursor.row - 1,
                                display.cursor.column > 0 ? display.cursor.column - 1 : 0);
  pc::video_set_cursor_shape(static_cast<std::uint16_t>(machine_profile.start_cursor_shape & ~cursor_off_bit));
}

}  // namespace vornake
