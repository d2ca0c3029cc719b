// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's programs run under a pseudo-terminal of a fixed size, and what they
// write there read back: the bytes, the kitty and sixel images in them, and the character
// cells a terminal would show.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vornake::test {

struct PtySize {
  int columns = 80, rows = 24, pixel_width = 800, pixel_height = 480;
};

class PtyRun {
 public:
  // Starts `binary` with `arguments` under a pseudo-terminal; `environment` entries
  // (NAME=VALUE) are set, the variables naming a terminal or multiplexer are unset first.
  PtyRun(const std::string& binary, const std::vector<std::string>& arguments,
         const std::vector<std::string>& environment, PtySize size);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads until `done(bytes)` holds or `limit` has passed; false on the time limit or when
  // the program ended first.
  bool read_until(const std::function<bool(const std::string&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));
  // From here on reads at most `chunk` bytes at a time, with `pause` after each: a slow
  // connection.
  void read_in_pieces(std::size_t chunk, std::chrono::milliseconds pause) { chunk_ = chunk, pause_ = pause; }
  void type(const std::string& keys);
  void resize(PtySize size);
  // Sends the host stop key and reads to the end; the exit status (128 + the signal's number
  // when a signal ended it, -1 when it did not end).
  int stop();
  // The same after sending the program `signal_number`.
  int end_by_signal(int signal_number);
  // The same, sending nothing: the program ends by itself.
  int finish();

  const std::string& bytes() const { return bytes_; }
  // The terminal's line discipline (canonical input, echo, signal keys) is as it was at the
  // start.
  bool modes_as_at_start() const;

 private:
  bool read_some(int timeout_ms);
  int wait_for_end();
  pid_t pid_ = -1;
  int fd_ = -1;
  unsigned start_local_modes_ = 0;
  bool ended_ = false;
  std::string bytes_;
  std::size_t chunk_ = 65536;
  std::chrono::milliseconds pause_{0};
};

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
};

Rgb read_png_file(const std::string& path);
Rgb scaled_nearest(const Rgb& in, int width, int height);

// An image with the cells it is placed in.
struct PlacedImage {
  Rgb image;
  int columns = 0, rows = 0;
};
// The last complete kitty image in `bytes` (f=32 RGBA, f=24 RGB or f=100 PNG, base64 in
// pieces); empty when there is none.
PlacedImage last_kitty_image(const std::string& bytes);
// The last complete iTerm2 inline image (a base64 PNG of the size given, in width x height
// cells); empty when there is none.
PlacedImage last_iterm_image(const std::string& bytes);
// The sequences wrapped for tmux's passthrough (DCS tmux; ... ST, every ESC doubled) in
// `bytes`, unwrapped one after the other.
std::string unwrap_tmux_passthrough(const std::string& bytes);

// The last complete sixel image: its palette (percent values back to 0-255) applied to its
// bands.
Rgb last_sixel_image(const std::string& bytes);

// A small screen: cursor addressing and moves to the right, SGR colours (24-bit, default and
// reset), clearing, the default background set and given back (OSC 11, OSC 111); each cell's
// character and colours after `bytes`, a default background shown as the one set last.
struct ScreenCell {
  char32_t glyph = U' ';
  std::uint32_t fg = 0xFF000000, bg = 0xFF000000;  // 0xFF000000: the terminal's default
};
struct Screen {
  int columns = 0, rows = 0;
  std::vector<ScreenCell> cells;
  std::uint32_t default_background = 0xFF000000;  // set by OSC 11, else the terminal's own
  const ScreenCell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
  std::string row_text(int row) const;
};
Screen replay(const std::string& bytes, int columns, int rows);

}  // namespace vornake::test
