// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/console.h"

#include <istream>
#include <ostream>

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

Channel standard_output;
Channel standard_input;
bool redirected_line_start = true;  // output sent elsewhere than the screen ended a line

constexpr char end_of_file = '\x1A';

// A host turn after this many bytes of redirected input: a command that reads a huge file
// line by line (COMMAND < F, TYPE CON < F) still notices a stop from outside.
constexpr unsigned input_bytes_per_turn = 65536;
unsigned input_bytes_since_turn = 0;

// The next byte of redirected input, or nothing at its end.
std::optional<char> next_input_byte() {
  if (standard_input.kind == Channel::Kind::nul || !standard_input.in) return std::nullopt;
  if (++input_bytes_since_turn >= input_bytes_per_turn) {
    input_bytes_since_turn = 0;
    host_pace(PacePoint::file_block);
  }
  const int c = standard_input.in->get();
  if (c == std::char_traits<char>::eof()) return std::nullopt;
  return static_cast<char>(c);
}

// The screen side of write(), whatever standard output is.
void write_on_screen(std::string_view bytes) {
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

constexpr std::uint8_t f6_scan = 0x40;

}  // namespace

OutputTo::OutputTo(Channel to) : before_(standard_output), line_start_before_(redirected_line_start) {
  standard_output = to;
  redirected_line_start = true;
}

OutputTo::~OutputTo() {
  if (standard_output.kind == Channel::Kind::stream && standard_output.out) standard_output.out->flush();
  standard_output = before_;
  redirected_line_start = line_start_before_;
}

InputFrom::InputFrom(Channel from) : before_(standard_input) { standard_input = from; }

InputFrom::~InputFrom() { standard_input = before_; }

void write(std::string_view bytes) {
  if (standard_output.kind != Channel::Kind::console) {
    if (bytes.empty()) return;
    if (standard_output.kind == Channel::Kind::stream && standard_output.out)
      standard_output.out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    redirected_line_start = bytes.back() == '\n';
    return;
  }
  write_on_screen(bytes);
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

bool input_from_keyboard() { return standard_input.kind == Channel::Kind::console; }

bool at_line_start() {
  if (standard_output.kind != Channel::Kind::console) return redirected_line_start;
  return (video_cursor_position(page()) & 0xFF) == 0;
}

std::optional<std::uint16_t> read_key() {
  if (standard_input.kind != Channel::Kind::console) {
    const auto c = next_input_byte();
    if (!c) return std::nullopt;
    return static_cast<std::uint8_t>(*c);
  }
  if (no_key_can_come()) return std::nullopt;
  return keyboard_read();
}

std::optional<std::string> read_line(std::size_t limit, LineEcho echo) {
  std::string line;
  if (standard_input.kind != Channel::Kind::console) {
    std::optional<char> c = next_input_byte();
    if (!c || *c == end_of_file) return std::nullopt;
    for (; c && *c != end_of_file && *c != '\r' && *c != '\n'; c = next_input_byte())
      if (line.size() < limit) line += *c;
    // A line feed after the carriage return belongs to the same line end.
    if (c == '\r' && standard_input.in && standard_input.in->peek() == '\n') standard_input.in->get();
    if (c == end_of_file && standard_input.in) standard_input.in->setstate(std::ios::eofbit);
    if (echo == LineEcho::command) {
      write(line);
      new_line();
    }
    return line;
  }
  // Typed keys are shown where the echo goes: for the CON device always on the screen.
  const auto show = [echo](std::string_view bytes) {
    if (echo == LineEcho::device) return write_on_screen(bytes);
    write(bytes);
  };
  for (;;) {
    const auto key = read_key();
    if (!key) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(*key & 0xFF);
    if (c == '\r') {
      show("\r\n");
      return line;
    }
    if (c == '\b') {
      if (!line.empty()) {
        // "^Z" takes two cells on the screen.
        show(line.back() == end_of_file ? "\b\b  \b\b" : "\b \b");
        line.pop_back();
      }
    } else if (c == 0x1B) {
      show("\\\r\n");
      line.clear();
    } else if (c == end_of_file || (c == 0 && (*key >> 8) == f6_scan)) {
      if (line.size() < limit) {
        line += end_of_file;
        show("^Z");
      }
    } else if (c == 0 || (c == 0xE0 && (*key >> 8) != 0)) {
      // extended keys do not edit this line
    } else if (c >= 0x20 || c == '\t') {
      if (line.size() < limit) {
        line += static_cast<char>(c);
        show(std::string_view(&line.back(), 1));
      }
    }
  }
}

}  // namespace vornake::pc::interpreter
