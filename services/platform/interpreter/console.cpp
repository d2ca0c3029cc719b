#include "services/platform/interpreter/console.h"

#include "services/platform/host_port.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::pc::interpreter {
namespace {

constexpr std::uint8_t graphics_colour = 7;

std::uint8_t page() { return machine.video.active_page; }

std::uint8_t cell_attribute(int row, int column) {
  if (current_geometry().graphics) return graphics_colour;
  return static_cast<std::uint8_t>(text_read_cell(page(), row, column) >> 8);
}

void put(std::uint8_t ch) {
  const BiosModeGeometry& g = current_geometry();
  const std::uint16_t at = video_cursor_position(page());
  int row = at >> 8, column = at & 0xFF;
  switch (ch) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case '\b':
      if (column > 0) --column;
      break;
    case '\a': break;
    default:
      video_write_char(ch, cell_attribute(row, column), page(), 1);
      if (++column >= g.columns) {
        column = 0;
        ++row;
      }
  }
  if (row >= g.rows) {
    // The new bottom row takes the attribute of the cell the cursor stands on.
    const std::uint8_t fill = g.graphics ? 0 : cell_attribute(g.rows - 1, column);
    video_scroll_up(1, fill, 0, 0, g.rows - 1, g.columns - 1);
    row = g.rows - 1;
  }
  video_set_cursor_position(page(), row, column);
}

bool no_key_can_come() { return machine.keyboard.buffer.empty() && machine.host == nullptr; }

}  // namespace

void write(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\t') {
      do put(' ');
      while ((video_cursor_position(page()) & 0xFF) % 8 != 0);
    } else {
      put(static_cast<std::uint8_t>(c));
    }
  }
  host_pace(PacePoint::text_written);
}

void write_line(std::string_view bytes) {
  write(bytes);
  new_line();
}

void new_line() { write("\r\n"); }

void clear() {
  const BiosModeGeometry& g = current_geometry();
  video_scroll_up(0, g.graphics ? 0 : 0x07, 0, 0, g.rows - 1, g.columns - 1);
  video_set_cursor_position(page(), 0, 0);
  host_pace(PacePoint::text_written);
}

bool at_line_start() { return (video_cursor_position(page()) & 0xFF) == 0; }

std::optional<std::uint16_t> read_key() {
  if (no_key_can_come()) return std::nullopt;
  return keyboard_read();
}

std::optional<std::string> read_line(std::size_t limit) {
  std::string line;
  for (;;) {
    const auto key = read_key();
    if (!key) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(*key & 0xFF);
    if (c == '\r') {
      new_line();
      return line;
    }
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        write("\b \b");
      }
    } else if (c == 0x1B) {
      write("\\");
      new_line();
      line.clear();
    } else if (c == 0 || (c == 0xE0 && (*key >> 8) != 0)) {
      // extended keys do not edit this line
    } else if (c >= 0x20 || c == '\t') {
      if (line.size() < limit) {
        line += static_cast<char>(c);
        write(std::string_view(&line.back(), 1));
      }
    }
  }
}

}  // namespace vornake::pc::interpreter
