// SPDX-License-Identifier: GPL-2.0-or-later
// curses is used for what it does best here: starting the terminal (raw mode, keypad mode,
// the alternate screen), decoding key sequences by terminfo, following the window size, and
// ending it all again. Screens are written as prepared byte strings, so curses' own screen
// (stdscr) is never touched after the first refresh and curses writes nothing in between.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include "hosts/terminal/terminal_device.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <stdexcept>

#include "hosts/common/stop_signals.h"
#include "hosts/terminal/terminal_graphics.h"

namespace vornake::host {
namespace {

// What the signal handlers need, kept where they can reach it without allocating. The stop
// signals themselves (SIGINT, SIGTERM, SIGHUP) are noted by hosts/common/stop_signals; a forced
// stop there puts the terminal back through restore_in_emergency.
volatile std::sig_atomic_t continued_seen = 0;
struct termios saved_modes {};
bool have_saved_modes = false;
char restore_bytes[512];
std::size_t restore_length = 0;
TerminalDevice* open_device = nullptr;
// The modes found before the start-up queries. The queries leave echo off until curses takes
// the terminal, so that an answer arriving in between is not echoed on the normal screen.
struct termios modes_before_query {};
bool query_left_quiet = false;

// SIGQUIT, which only another process can send once the terminal is raw, puts the terminal
// back too before it ends the process (with its core).
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction previous_fatal[std::size(fatal_signals)], previous_continue;

// A second stop signal during the queries ends the process at once: the modes found before
// them go back first.
void restore_query_modes() { tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_query); }

// From the queries until curses has the terminal raw, the keyboard still sends signals:
// Ctrl-C and Ctrl-\ ask for the stop, and a forced stop gives the modes back.
void begin_query_window() {
  set_emergency_restore(restore_query_modes);
  take_quit_as_stop(true);
}
void end_query_window() {
  take_quit_as_stop(false);
  set_emergency_restore(nullptr);
}

// Puts the terminal back from inside a signal handler: only write() and tcsetattr().
void restore_in_emergency() {
  if (restore_length) {
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, restore_bytes, restore_length);
  }
  if (have_saved_modes) tcsetattr(STDOUT_FILENO, TCSANOW, &saved_modes);
}

void on_continue(int) { continued_seen = 1; }

void on_fatal_signal(int signal_number) {
  restore_in_emergency();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void close_at_exit() {
  if (open_device) open_device->close();
}

void install_handlers() {
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
    if (fatal_signals[i] != SIGQUIT) sigaction(fatal_signals[i], &fatal, &previous_fatal[i]);
  struct sigaction resume {};
  resume.sa_handler = on_continue;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, &previous_continue);
  set_emergency_restore(restore_in_emergency);
}

// SIGQUIT's handler, once the keyboard sends no signals.
bool quit_restores = false;
void restore_at_quit() {
  end_query_window();
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  constexpr std::size_t quit = std::size(fatal_signals) - 1;
  sigaction(SIGQUIT, &fatal, &previous_fatal[quit]);
  quit_restores = true;
  set_emergency_restore(restore_in_emergency);
}

void restore_handlers() {
  set_emergency_restore(nullptr);
  take_quit_as_stop(false);
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
    if (fatal_signals[i] != SIGQUIT || quit_restores) sigaction(fatal_signals[i], &previous_fatal[i], nullptr);
  quit_restores = false;
  sigaction(SIGCONT, &previous_continue, nullptr);
}

// A terminfo string capability, or "" when the terminal lacks it.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// A filled-in capability without its padding delays ($<5>), which no terminal emulator needs.
std::string without_padding(const char* s) {
  std::string out;
  if (!s) return out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string sgr_colour(bool background, int first_code, int n) {
  return "\x1b[" + std::to_string((background ? 10 : 0) + first_code + n) + "m";
}

}  // namespace

void TerminalDevice::open() {
  if (open_) return;
  if (!isatty(STDOUT_FILENO)) throw std::runtime_error("standard output is not a terminal");
  // Wide-character input and output need a UTF-8 character type; numbers keep the "C" form.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (!ctype || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  const bool after_query = query_left_quiet;
  query_left_quiet = false;
  if (tcgetattr(STDOUT_FILENO, &saved_modes) != 0) {
    if (after_query) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_query);
    end_query_window();
    throw std::runtime_error("cannot read the terminal's modes");
  }
  if (after_query) saved_modes = modes_before_query;
  have_saved_modes = true;
  // A terminal left raw by a run that could not put it back (SIGKILL) is given back cooked at
  // the end, as `stty sane` would, not raw again.
  if ((saved_modes.c_lflag & (ICANON | ECHO | ISIG)) == 0) {
    saved_modes.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    saved_modes.c_iflag |= ICRNL | BRKINT;
    saved_modes.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
    saved_modes.c_oflag |= OPOST | ONLCR;
  }
  continued_seen = 0;
  input_is_terminal_ = isatty(STDIN_FILENO) != 0;

  // The runner's stop handlers are in place already, so curses leaves SIGINT and SIGTERM to
  // them; ours for the fatal signals go in before curses too (SIGQUIT once the terminal is
  // raw: until then it asks for the stop).
  install_handlers();
  use_extended_names(TRUE);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  stand_in_type_.clear();
  // A terminal whose own entry this system lacks (a new emulator's TERM over SSH) still
  // understands the common sequences: drawn as a basic type rather than not at all.
  for (const char* basic : {"xterm-256color", "xterm", "vt100", "ansi"}) {
    if (screen) break;
    if ((screen = newterm(basic, stdout, stdin))) stand_in_type_ = basic;
  }
  if (!screen) {
    restore_handlers();
    tcsetattr(STDOUT_FILENO, TCSANOW, &saved_modes);
    have_saved_modes = false;
    throw std::runtime_error("curses cannot start on this terminal (TERM=" + asked_type() + ")");
  }
  screen_ = screen;
  set_term(screen);
  cup_ = capability("cup");
  cuf_ = capability("cuf");
  cuf1_ = capability("cuf1");
  if (cup_.empty()) {
    endwin();
    delscreen(screen);
    screen_ = nullptr;
    restore_handlers();
    tcsetattr(STDOUT_FILENO, TCSANOW, &saved_modes);
    have_saved_modes = false;
    throw std::runtime_error("this terminal cannot place the cursor");
  }
  raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys, not as signals
  restore_at_quit();
  noecho();
  nonl();  // Enter arrives as CR
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  set_escdelay(25);

  sgr0_ = capability("sgr0");
  if (sgr0_.empty()) sgr0_ = "\x1b[0m";
  blink_ = capability("blink");
  reverse_ = capability("rev");
  setaf_ = capability("setaf");
  setab_ = capability("setab");
  clear_ = capability("clear");
  civis_ = capability("civis");
  cnorm_ = capability("cnorm");
  has_alternate_screen_ = !capability("smcup").empty();
  scrolls_at_last_cell_ = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  colours_ = std::max(0, tigetnum("colors"));
  const char* colorterm = std::getenv("COLORTERM");
  depth_ = choose_colour_depth(colorterm ? colorterm : "", tigetflag("RGB") > 0 || tigetflag("Tc") > 0, colours_);
  if (depth_ == ColourDepth::palette_16 && setaf_.empty()) depth_ = ColourDepth::none;

  // What a fatal signal writes: the screen cleared (no picture left in it), colours,
  // cursor, keypad mode and the normal screen back.
  base_restore_ = sgr0_ + clear_screen_code() + cnorm_ + capability("rmkx") + capability("rmcup");
  set_extra_restore("");

  refresh();  // curses clears the screen once; from here on it has nothing to write
  write(civis_);
  open_ = true;
  open_device = this;
  static const bool registered = std::atexit(close_at_exit) == 0;
  (void)registered;
}

std::string TerminalDevice::asked_type() const {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

void TerminalDevice::close() {
  if (!open_) return;
  open_ = false;
  open_device = nullptr;
  write(extra_restore_ + sgr0_ + clear_screen_code() + cnorm_);
  extra_restore_.clear();
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved_modes);
  have_saved_modes = false;
  restore_length = 0;
  restore_handlers();
  fg_cache_.clear();
  bg_cache_.clear();
}

std::optional<std::string> TerminalDevice::query_graphics(int milliseconds) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return std::nullopt;
  struct termios cooked {};
  if (tcgetattr(STDIN_FILENO, &cooked) != 0) return std::nullopt;
  struct termios quiet = cooked;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  modes_before_query = cooked;
  begin_query_window();
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  std::string answers;
  [[maybe_unused]] const auto sent = ::write(STDOUT_FILENO, graphics_query.data(), graphics_query.size());
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= milliseconds || answers_complete(answers) || answers.size() > 4096 || host::stop_signal()) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(milliseconds - elapsed)) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) answers.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  // Quiet until open() takes the terminal, when input and output are the same terminal (open()
  // gives back what was found before the queries); else the modes go back at once.
  struct stat in {}, out {};
  if (fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 && in.st_rdev == out.st_rdev) {
    query_left_quiet = true;
  } else {
    tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    end_query_window();
  }
  return answers;
}

void TerminalDevice::set_extra_restore(std::string_view bytes) {
  const std::string restore = std::string(bytes) + base_restore_;
  restore_length = std::min(restore.size(), sizeof restore_bytes);
  std::memcpy(restore_bytes, restore.data(), restore_length);
  extra_restore_ = bytes;
}

int TerminalDevice::cell_width() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 0;
  return size.ws_xpixel / size.ws_col;
}

int TerminalDevice::cell_height() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return 0;
  return size.ws_ypixel / size.ws_row;
}

int TerminalDevice::columns() const { return COLS; }
int TerminalDevice::rows() const { return LINES; }

void TerminalDevice::read(std::vector<TerminalInput>& out) {
  if (!open_ || !input_is_terminal_) return;
  for (;;) {
    wint_t ch = 0;
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) break;
    if (got == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        out.push_back({TerminalInput::Kind::resize, 0, {}});
      } else {
        const char* name = keyname(static_cast<int>(ch));
        out.push_back({TerminalInput::Kind::key, 0, name ? name : ""});
      }
    } else {
      out.push_back({TerminalInput::Kind::character, static_cast<char32_t>(ch), {}});
    }
  }
}

bool TerminalDevice::wait_for_input(long microseconds) {
  if (stop_signal()) return false;
  const timespec timeout{microseconds / 1000000, microseconds % 1000000 * 1000};
  if (!input_is_terminal_) {
    ppoll(nullptr, 0, &timeout, nullptr);
    return false;
  }
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ppoll(&p, 1, &timeout, nullptr) > 0;
}

int TerminalDevice::stop_signal() const { return host::stop_signal(); }

bool TerminalDevice::continued() {
  if (!continued_seen || !open_) return false;
  continued_seen = 0;
  reset_prog_mode();
  keypad(stdscr, FALSE);  // sends the keypad-mode string again
  keypad(stdscr, TRUE);
  write(civis_);
  return true;
}

void TerminalDevice::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone (hang-up): nothing more can be shown
    }
  }
}

std::string TerminalDevice::clear_screen_code() const {
  return clear_.empty() ? std::string("\x1b[H\x1b[2J") : without_padding(clear_.c_str());
}

std::string TerminalDevice::cursor_code(bool visible) const { return visible ? cnorm_ : civis_; }

std::string TerminalDevice::move(int row, int column) const { return without_padding(tiparm(cup_.c_str(), row, column)); }

std::string TerminalDevice::move_right(int row, int from, int to) const {
  if (to == from + 1 && !cuf1_.empty()) return without_padding(cuf1_.c_str());
  std::string code = cuf_.empty() ? std::string() : without_padding(tiparm(cuf_.c_str(), to - from));
  const std::string absolute = move(row, to);
  return !code.empty() && code.size() < absolute.size() ? code : absolute;
}

std::string TerminalDevice::reset_attributes() const { return sgr0_; }

std::string TerminalDevice::colour_code(std::uint32_t rgb, bool background) const {
  auto& cache = background ? bg_cache_ : fg_cache_;
  if (auto it = cache.find(rgb); it != cache.end()) return it->second;
  const std::string& set = background ? setab_ : setaf_;
  std::string code;
  // The terminal's default colour, which the host has set to the picture's background.
  if (rgb == pane_colour) return cache.emplace(rgb, background ? "\x1b[49m" : "\x1b[39m").first->second;
  switch (depth_) {
    case ColourDepth::direct:
      code = "\x1b[" + std::string(background ? "48" : "38") + ";2;" + std::to_string(rgb >> 16 & 0xFF) + ";" +
             std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF) + "m";
      break;
    case ColourDepth::palette_256: {
      const int n = nearest_256(rgb);
      code = !set.empty() ? without_padding(tiparm(set.c_str(), n))
                          : "\x1b[" + std::string(background ? "48" : "38") + ";5;" + std::to_string(n) + "m";
      break;
    }
    case ColourDepth::palette_16: {
      const int n = nearest_16(rgb);
      if (n < colours_ && !set.empty())
        code = without_padding(tiparm(set.c_str(), n));
      else  // an 8-colour terminal: the bright colours through SGR 90-97 and 100-107
        code = n < 8 ? sgr_colour(background, 30, n) : sgr_colour(background, 90, n - 8);
      break;
    }
    case ColourDepth::none:
      break;
  }
  cache.emplace(rgb, code);
  return code;
}

std::string TerminalDevice::attributes(const Cell& cell, const Cell* previous) const {
  auto reversed = [this](const Cell& c) {
    return depth_ == ColourDepth::none && c.fg != default_colour && c.bg != default_colour &&
           brightness(c.bg) > brightness(c.fg);
  };
  const bool reverse = reversed(cell);
  const bool reset = !previous || previous->blink != cell.blink || reversed(*previous) != reverse ||
                     (cell.fg == default_colour && previous->fg != default_colour) ||
                     (cell.bg == default_colour && previous->bg != default_colour);
  std::string out;
  if (reset) {
    out = sgr0_;
    if (cell.blink) out += blink_;
    if (reverse) out += reverse_;
  }
  if (depth_ == ColourDepth::none) return out;
  if (cell.fg != default_colour && (reset || previous->fg != cell.fg)) out += colour_code(cell.fg, false);
  if (cell.bg != default_colour && (reset || previous->bg != cell.bg)) out += colour_code(cell.bg, true);
  return out;
}

}  // namespace vornake::host
