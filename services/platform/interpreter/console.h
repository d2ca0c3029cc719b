// The interpreter's console: output by the video BIOS's teletype rules at the active page's
// cursor, input from the keyboard BIOS.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornake::pc::interpreter {

// Writes bytes as the teletype does: carriage return, line feed, backspace and tab move the
// cursor; every other byte is a character. Text mode keeps each cell's attribute; the screen
// scrolls up when the cursor passes the last row.
void write(std::string_view bytes);
void write_line(std::string_view bytes);  // the bytes, then carriage return and line feed
void new_line();
// Clears the page and homes the cursor (CLS).
void clear();
// The cursor is at the start of a line.
bool at_line_start();
// The next key (character | scan << 8), waiting for it; nothing when no key can ever come.
std::optional<std::uint16_t> read_key();
// A line typed on the keyboard, echoed, with backspace and Esc, up to `limit` characters;
// nothing when no key can ever come.
std::optional<std::string> read_line(std::size_t limit = 127);

}  // namespace vornake::pc::interpreter
