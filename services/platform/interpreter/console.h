// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter's console: output by the video BIOS's teletype rules at the active page's
// cursor, input from the keyboard BIOS. A command line may send a command's standard output
// to a file or NUL and take its standard input from one ("> X", ">> X", "< X", pipes); every
// command writes and reads through here, so each gets that without knowing of it.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vornake::pc::interpreter {

// Where standard output goes or standard input comes from.
struct Channel {
  enum class Kind { console, nul, stream };
  Kind kind = Kind::console;
  std::ostream* out = nullptr;  // Kind::stream, output
  std::istream* in = nullptr;   // Kind::stream, input
};

// For its lifetime, standard output goes to `to`; the one before comes back afterwards.
class OutputTo {
 public:
  explicit OutputTo(Channel to);
  ~OutputTo();
  OutputTo(const OutputTo&) = delete;
  OutputTo& operator=(const OutputTo&) = delete;

 private:
  Channel before_;
  bool line_start_before_;
};

// For its lifetime, standard input comes from `from`; the one before comes back afterwards.
class InputFrom {
 public:
  explicit InputFrom(Channel from);
  ~InputFrom();
  InputFrom(const InputFrom&) = delete;
  InputFrom& operator=(const InputFrom&) = delete;

 private:
  Channel before_;
};

// Writes bytes as the teletype does: carriage return, line feed, backspace and tab move the
// cursor; every other byte is a character. Text mode keeps each cell's attribute; the screen
// scrolls up when the cursor passes the last row.
void write(std::string_view bytes);
void write_line(std::string_view bytes);  // the bytes, then carriage return and line feed
void new_line();
// Clears the page and homes the cursor (CLS).
void clear();
// Standard input is the keyboard (not a file or NUL).
bool input_from_keyboard();
// The output is at the start of a line (the cursor, or the last byte sent elsewhere).
bool at_line_start();
// The next key (character | scan << 8), waiting for it; nothing when no key can ever come
// (and at the end of redirected input).
std::optional<std::uint16_t> read_key();
// Where what read_line reads is shown.
enum class LineEcho {
  // A command line: typed keys through standard output, a redirected line there too, as if
  // typed (COMMAND < FILE shows the commands it runs).
  command,
  // Text read from the CON device (COPY CON, TYPE CON): typed keys on the screen whatever
  // standard output is, redirected input not at all (it is the text itself, written once).
  device,
};
// A line typed on the keyboard, echoed, with backspace and Esc, up to `limit` characters;
// Ctrl-Z and F6 put the end-of-file byte 1Ah into it (shown as "^Z"), as DOS ends COPY CON.
// Nothing when no key can ever come. Redirected input gives its next line (up to a carriage
// return or line feed, ending at the end-of-file byte 1Ah).
std::optional<std::string> read_line(std::size_t limit = 127, LineEcho echo = LineEcho::command);

}  // namespace vornake::pc::interpreter
