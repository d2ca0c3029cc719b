// SPDX-License-Identifier: GPL-2.0-or-later
// How the terminal is asked to show a graphics mode's picture: which method it supports, found
// from its answers to queries and from the environment, or the one the user forced.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/redraw_gate.h"
#include "hosts/terminal/terminal_colour.h"
#include "hosts/terminal/terminal_keys.h"

namespace vornake::host {

// How often and how much a picture is sent, where every redraw is bytes through the terminal
// and perhaps a slow connection: a changed picture at most 25 times a second, changed colours
// alone (a flash state) at most 20 times, and after a redraw of n bytes the next one no sooner
// than n / terminal_bytes_per_second seconds, so a flashing image cannot flood the line.
inline constexpr RedrawIntervals terminal_redraw_intervals{std::chrono::milliseconds(40),
                                                           std::chrono::milliseconds(50)};
inline constexpr double terminal_bytes_per_second = 2'000'000;

enum class GraphicsMethod {
  automatic,   // the best the terminal supports
  kitty,       // the kitty graphics protocol: the picture as an image, placed in cells
  sixel,       // sixel bands at the cells' pixel size
  iterm,       // iTerm2's inline images
  symbols,     // character cells: sextants, quadrants and half blocks, in 256 or 24-bit colour
  halfblocks,  // upper half blocks only (two pixels a cell), for any colour depth
};

std::optional<GraphicsMethod> parse_graphics_method(std::string_view name);
const char* graphics_method_name(GraphicsMethod method);
inline bool shows_pixels(GraphicsMethod m) {
  return m == GraphicsMethod::kitty || m == GraphicsMethod::sixel || m == GraphicsMethod::iterm;
}

// What is known about the terminal when the choice is made.
struct TerminalTraits {
  std::string term, term_program;
  bool kitty_window = false;       // KITTY_WINDOW_ID is set
  bool konsole = false;            // KONSOLE_VERSION is set
  bool windows_terminal = false;   // WT_SESSION is set
  bool in_tmux = false;            // TMUX is set, or TERM is tmux*
  bool in_screen = false;          // STY is set, or TERM is screen* outside tmux
  bool kitty_answered = false;     // the terminal answered the kitty graphics query with OK
  bool sixel_answered = false;     // its device attributes name sixel graphics (4)
  ColourDepth depth = ColourDepth::direct;
};

// The environment as far as the choice needs it; `variable` returns "" for an unset name.
template <class Lookup>
TerminalTraits traits_from_environment(Lookup variable, ColourDepth depth) {
  TerminalTraits t;
  t.term = variable("TERM");
  t.term_program = variable("TERM_PROGRAM");
  t.kitty_window = !variable("KITTY_WINDOW_ID").empty();
  t.konsole = !variable("KONSOLE_VERSION").empty();
  t.windows_terminal = !variable("WT_SESSION").empty();
  t.in_tmux = !variable("TMUX").empty() || t.term.rfind("tmux", 0) == 0;
  t.in_screen = !t.in_tmux && (!variable("STY").empty() || t.term.rfind("screen", 0) == 0);
  t.depth = depth;
  return t;
}

struct GraphicsChoice {
  GraphicsMethod method = GraphicsMethod::halfblocks;
  bool tmux_passthrough = false;  // image sequences go out wrapped for tmux to pass on
  // Character cells inside tmux with colours: the picture's background (palette register 0)
  // is the pane's default background, set with OSC 11, so a flash is one short sequence
  // instead of every cell that holds background, for tmux to take apart.
  bool pane_background = false;
  std::string notice;             // why a forced method is not used, or ""
};

// Automatic: kitty where the terminal answered its query or is known for it (TERM,
// TERM_PROGRAM and the variables terminals set), then iTerm2's images where it is known,
// then sixel where the device attributes name it or the terminal is known for it; else
// symbols with 256 or 24-bit colour, else half blocks. Inside tmux or screen automatic never chooses
// images: the multiplexer keeps its own picture of the pane, and an image passed through it
// is not part of that picture. A forced image method inside tmux is passed through (tmux's
// allow-passthrough must be on, else tmux drops it and the pane stays clean); screen passes
// nothing this large, so there it becomes symbols, with a notice. Character cells in colour
// inside tmux take the pane's background for the picture's (`pane_background`).
GraphicsChoice choose_graphics(GraphicsMethod wanted, const TerminalTraits& terminal);

// The terminal's default background set to 0xRRGGBB (OSC 11), or given back (OSC 111).
std::string default_background_code(std::uint32_t rgb);
inline constexpr std::string_view default_background_reset = "\x1b]111\x1b\\";

// One control sequence wrapped for tmux's passthrough: DCS tmux; with every ESC doubled, ST.
std::string tmux_passthrough(std::string_view sequence);

// The query sent at start, and what its answers say. The kitty query asks about a 1x1 image
// without showing it; the cell size report (CSI 16 t) gives the cells' pixels where the
// window size report has none; the device attributes query comes last, and every terminal
// answers it, so its answer ends the wait.
inline constexpr std::string_view graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";
bool answers_complete(std::string_view answers);
// The cell size the terminal reported (ESC [ 6 ; height ; width t), or nothing.
struct CellPixels {
  int width = 0, height = 0;
};
std::optional<CellPixels> answers_cell_pixels(std::string_view answers);
bool answers_kitty(std::string_view answers);
bool answers_sixel(std::string_view answers);

// Answers to the start-up queries that come after the wait (a slow link) arrive as typed
// characters, and "ESC [ ? 6 2 ; 4 c" would reach the program as keys (2 ends setup's menu).
// Until the device attributes answer, the last one, has come, answers are taken out of the
// input; characters that may begin one are held back for at most `hold`, so a lone Esc key is
// only delayed, and a sequence that turns out to be no answer is given back as typed.
class LateAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto hold = std::chrono::milliseconds(100);
  explicit LateAnswers(bool expected = false) : expected_(expected) {}
  void filter(std::vector<TerminalInput>& inputs, Clock::time_point now);
  bool expected() const { return expected_; }

 private:
  enum class Held { maybe, answer, device_attributes, done };
  Held judge() const;
  bool expected_;
  std::u32string held_;
  Clock::time_point held_since_{};
};

}  // namespace vornake::host
