// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal itself: taken over through curses (raw keys, keypad decoding, the alternate
// screen) and given back on every way out. Output bypasses curses' own screen: the host
// writes whole frames of cells through the TerminalCodes this device makes from terminfo.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hosts/terminal/terminal_cells.h"
#include "hosts/terminal/terminal_colour.h"
#include "hosts/terminal/terminal_keys.h"

namespace vornake::host {

class TerminalDevice final : public TerminalCodes {
 public:
  TerminalDevice() = default;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  ~TerminalDevice() override { close(); }

  // Takes the terminal; throws std::runtime_error when standard output is not a terminal or
  // curses cannot start on it. A TERM that terminfo has no entry for (or none) is drawn as
  // the first of the basic types it has: xterm-256color, xterm, vt100, ansi.
  void open();
  // The basic type drawn as when terminfo had no entry for TERM, else "".
  const std::string& stand_in_type() const { return stand_in_type_; }
  // TERM as the process found it ("" when unset).
  std::string asked_type() const;
  // Asks the terminal which image protocols it shows, before it is taken over: the answers
  // to the kitty graphics and device attributes queries, waiting at most `milliseconds`.
  // Keys typed meanwhile are lost. Nothing when input is not a terminal (nothing is asked).
  // Echo stays off until open(), which gives back the modes found before the queries.
  static std::optional<std::string> query_graphics(int milliseconds);
  // Gives back modes, colours, the cursor and the normal screen. Safe to call twice.
  void close();
  bool is_open() const { return open_; }

  int columns() const;
  int rows() const;
  // A cell's size in pixels as the terminal reports it; 0 when it does not.
  int cell_width() const;
  int cell_height() const;
  // Sent as well when the terminal is given back, also from a fatal signal's handler (the
  // kitty images' deletion).
  void set_extra_restore(std::string_view bytes);
  ColourDepth depth() const { return depth_; }
  // The terminal scrolls when its bottom right cell is written.
  bool scrolls_at_last_cell() const { return scrolls_at_last_cell_; }
  bool has_alternate_screen() const { return has_alternate_screen_; }

  // Everything the keyboard has delivered so far, without waiting.
  void read(std::vector<TerminalInput>& out);
  // Waits up to `microseconds` for input (or a signal); true when input is there.
  bool wait_for_input(long microseconds);
  // The signal (SIGINT, SIGTERM, SIGHUP) that asked the program to stop, or 0.
  int stop_signal() const;
  // True once after the process was stopped and continued (the shell may have changed the
  // terminal's modes meanwhile): the modes are set again and the screen must be drawn anew.
  bool continued();

  void write(std::string_view bytes) const;
  std::string clear_screen_code() const;
  std::string cursor_code(bool visible) const;

  std::string move(int row, int column) const override;
  std::string move_right(int row, int from, int to) const override;
  std::string attributes(const Cell& cell, const Cell* previous) const override;
  std::string reset_attributes() const override;
  bool draws_colours() const override { return depth_ != ColourDepth::none; }

 private:
  std::string colour_code(std::uint32_t rgb, bool background) const;

  bool open_ = false;
  bool input_is_terminal_ = false;
  std::string stand_in_type_;
  void* screen_ = nullptr;  // curses SCREEN
  ColourDepth depth_ = ColourDepth::none;
  int colours_ = 0;
  bool scrolls_at_last_cell_ = false;
  bool has_alternate_screen_ = false;
  std::string base_restore_, extra_restore_;
  std::string sgr0_, blink_, reverse_, setaf_, setab_, cup_, cuf_, cuf1_, clear_, civis_, cnorm_;
  mutable std::unordered_map<std::uint32_t, std::string> fg_cache_, bg_cache_;
};

}  // namespace vornake::host
