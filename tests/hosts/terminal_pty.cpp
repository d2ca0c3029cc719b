// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/hosts/terminal_pty.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace vornake::test {

PtyRun::PtyRun(const std::string& binary, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, PtySize size) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_xpixel = static_cast<unsigned short>(size.pixel_width);
  ws.ws_ypixel = static_cast<unsigned short>(size.pixel_height);
  // The modes are read before the program starts: read after the fork, they could already be
  // the ones the program set while the test process waited for a core.
  int slave = -1;
  if (openpty(&fd_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  termios modes{};
  if (tcgetattr(fd_, &modes) == 0) start_local_modes_ = modes.c_lflag & (ICANON | ECHO | ISIG);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(fd_);
    if (login_tty(slave) != 0) _exit(127);
    for (const char* name : {"TMUX", "STY", "TERM_PROGRAM", "KITTY_WINDOW_ID", "KONSOLE_VERSION", "WT_SESSION",
                             "COLORTERM", "DISPLAY", "WAYLAND_DISPLAY", "COMSPEC"})
      unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const std::string& e : environment) putenv(strdup(e.c_str()));
    std::vector<char*> argv{strdup(binary.c_str())};
    for (const std::string& a : arguments) argv.push_back(strdup(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
}

bool PtyRun::modes_as_at_start() const {
  termios modes{};
  return tcgetattr(fd_, &modes) == 0 && (modes.c_lflag & (ICANON | ECHO | ISIG)) == start_local_modes_ &&
         start_local_modes_ == (ICANON | ECHO | ISIG);
}

PtyRun::~PtyRun() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

bool PtyRun::read_some(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, chunk_));
  if (n <= 0) return false;  // the program has ended (EIO)
  bytes_.append(buffer, static_cast<std::size_t>(n));
  if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
  return true;
}

bool PtyRun::read_until(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done(bytes_)) return true;
    if (!read_some(50)) return done(bytes_);
    // What has come meanwhile is read before the next look: a look can take long (a whole
    // replay), and looking at each piece would fall ever further behind the program.
    for (pollfd p{fd_, POLLIN, 0}; poll(&p, 1, 0) > 0 && std::chrono::steady_clock::now() < end;)
      if (!read_some(0)) return done(bytes_);
  }
  return done(bytes_);
}

void PtyRun::type(const std::string& keys) {
  [[maybe_unused]] const auto n = ::write(fd_, keys.data(), keys.size());
}

void PtyRun::resize(PtySize size) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_xpixel = static_cast<unsigned short>(size.pixel_width);
  ws.ws_ypixel = static_cast<unsigned short>(size.pixel_height);
  ioctl(fd_, TIOCSWINSZ, &ws);
  kill(pid_, SIGWINCH);
}

int PtyRun::stop() {
  type("\x1d");
  return wait_for_end();
}

int PtyRun::end_by_signal(int signal_number) {
  kill(pid_, signal_number);
  return wait_for_end();
}

int PtyRun::finish() { return wait_for_end(); }

int PtyRun::wait_for_end() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool open = true;
  while (std::chrono::steady_clock::now() < end) {
    if (open) open = read_some(20);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      while (open && read_some(0)) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

Rgb read_png_file(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) throw std::runtime_error("cannot decode " + path);
  Rgb out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 | static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return out;
}

Rgb scaled_nearest(const Rgb& in, int width, int height) {
  Rgb out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The source pixel under the target pixel's centre.
      const int sx = static_cast<int>((2LL * x + 1) * in.width / (2LL * width));
      const int sy = static_cast<int>((2LL * y + 1) * in.height / (2LL * height));
      out.pixels[static_cast<std::size_t>(y * width + x)] = in.pixels[static_cast<std::size_t>(sy * in.width + sx)];
    }
  return out;
}

namespace {

std::vector<std::uint8_t> base64_decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') {  // a piece's padding: the next piece starts on a byte of its own
      bits = 0, count = 0;
      continue;
    }
    const int v = value(c);
    if (v < 0) continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count & 0xFF));
    }
  }
  return out;
}

int key_value(const std::string& control, const std::string& key) {
  for (std::size_t at = 0; at < control.size();) {
    std::size_t end = control.find(',', at);
    if (end == std::string::npos) end = control.size();
    const std::string part = control.substr(at, end - at);
    if (part.rfind(key + "=", 0) == 0) return std::atoi(part.c_str() + key.size() + 1);
    at = end + 1;
  }
  return -1;
}

// A PNG in memory as RGBA; false when it is not one.
bool png_to_rgba(const std::vector<std::uint8_t>& data, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return false;
  png.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return false;
  width = static_cast<int>(png.width), height = static_cast<int>(png.height);
  return true;
}

Rgb from_rgba(const std::vector<std::uint8_t>& data, int width, int height, int bpp) {
  Rgb image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint32_t>(data[bpp * i]) << 16 | static_cast<std::uint32_t>(data[bpp * i + 1]) << 8 |
                      data[bpp * i + 2];
  return image;
}

}  // namespace

PlacedImage last_iterm_image(const std::string& bytes) {
  PlacedImage found;
  for (std::size_t at = bytes.rfind("\x1b]1337;File="); at != std::string::npos && found.image.width == 0;
       at = at == 0 ? std::string::npos : bytes.rfind("\x1b]1337;File=", at - 1)) {
    const std::size_t colon = bytes.find(':', at), bell = bytes.find('\a', at);
    if (colon == std::string::npos || bell == std::string::npos || colon > bell) continue;
    constexpr std::size_t opening = sizeof "\x1b]1337;File=" - 1;
    const std::string arguments = ";" + bytes.substr(at + opening, colon - at - opening) + ";";
    auto argument = [&arguments](const std::string& key) {
      const std::size_t k = arguments.find(";" + key + "=");
      return k == std::string::npos ? -1 : std::atoi(arguments.c_str() + k + key.size() + 2);
    };
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::vector<std::uint8_t> data = base64_decode(bytes.substr(colon + 1, bell - colon - 1));
    if (static_cast<int>(data.size()) != argument("size") || !png_to_rgba(data, width, height, rgba)) continue;
    found.image = from_rgba(rgba, width, height, 4);
    found.columns = argument("width");
    found.rows = argument("height");
  }
  return found;
}

std::string unwrap_tmux_passthrough(const std::string& bytes) {
  std::string out;
  for (std::size_t at = bytes.find("\x1bPtmux;"); at != std::string::npos; at = bytes.find("\x1bPtmux;", at)) {
    // The wrapped sequence ends at the first ESC that is not doubled (the string terminator).
    std::size_t p = at + 7;
    for (; p + 1 < bytes.size(); ++p) {
      if (bytes[p] != '\x1b') {
        out += bytes[p];
      } else if (bytes[p + 1] == '\x1b') {
        out += '\x1b';
        ++p;
      } else {
        break;
      }
    }
    at = p + 2;
  }
  return out;
}

PlacedImage last_kitty_image(const std::string& bytes) {
  PlacedImage found;
  // From the end: the first complete image found is the last one.
  for (std::size_t at = bytes.rfind("\x1b_Ga=T"); at != std::string::npos && found.image.width == 0;
       at = at == 0 ? std::string::npos : bytes.rfind("\x1b_Ga=T", at - 1)) {
    // Each piece: ESC _ G control ; payload ESC backslash, the first with the image's keys.
    std::size_t p = at;
    std::string control_keys, payload;
    bool complete = false, first = true;
    while (p != std::string::npos && bytes.compare(p, 3, "\x1b_G") == 0) {
      const std::size_t end = bytes.find("\x1b\\", p);
      if (end == std::string::npos) break;
      const std::string piece = bytes.substr(p + 3, end - p - 3);
      const std::size_t semi = piece.find(';');
      const std::string control = piece.substr(0, semi);
      if (first) control_keys = control;
      first = false;
      if (semi != std::string::npos) payload += piece.substr(semi + 1);
      p = end + 2;
      if (key_value(control, "m") != 1) {
        complete = true;
        break;
      }
    }
    if (!complete) continue;
    const int width = key_value(control_keys, "s"), height = key_value(control_keys, "v");
    const int format = key_value(control_keys, "f");
    const int bpp = format == 24 ? 3 : 4;  // 32 and PNG: RGBA
    std::vector<std::uint8_t> data = base64_decode(payload);
    if (format == 100) {  // a PNG: decoded to RGBA
      std::vector<std::uint8_t> rgba;
      int png_width = 0, png_height = 0;
      if (!png_to_rgba(data, png_width, png_height, rgba) || png_width != width || png_height != height) continue;
      data = std::move(rgba);
    }
    if (width <= 0 || height <= 0 || data.size() < static_cast<std::size_t>(width * height * bpp)) continue;
    found.columns = key_value(control_keys, "c");
    found.rows = key_value(control_keys, "r");
    found.image = from_rgba(data, width, height, bpp);
  }
  return found;
}

Rgb last_sixel_image(const std::string& bytes) {
  std::size_t start = std::string::npos;
  for (std::size_t at = bytes.find("\x1bP"); at != std::string::npos; at = bytes.find("\x1bP", at + 1)) {
    const std::size_t q = bytes.find('q', at);
    if (q != std::string::npos && bytes.find("\x1b\\", q) != std::string::npos) start = q + 1;
  }
  Rgb out;
  if (start == std::string::npos) return out;
  const std::string data = bytes.substr(start, bytes.find("\x1b\\", start) - start);
  std::size_t i = 0;
  auto number = [&]() {
    int n = 0;
    while (i < data.size() && data[i] >= '0' && data[i] <= '9') n = n * 10 + (data[i++] - '0');
    return n;
  };
  std::vector<std::uint32_t> palette(256, 0);
  int colour = 0, x = 0, band = 0;
  auto put = [&](int sixel, int repeat) {
    for (int r = 0; r < repeat; ++r, ++x)
      for (int bit = 0; bit < 6; ++bit)
        if (sixel >> bit & 1) {
          const int y = band * 6 + bit;
          if (x < out.width && y < out.height) out.pixels[static_cast<std::size_t>(y * out.width + x)] = palette[static_cast<std::size_t>(colour)];
        }
  };
  while (i < data.size()) {
    const char c = data[i];
    if (c == '"') {
      ++i;
      number(), ++i, number(), ++i;
      out.width = number();
      ++i;
      out.height = number();
      out.pixels.assign(static_cast<std::size_t>(out.width * out.height), 0xFF000000);
    } else if (c == '#') {
      ++i;
      colour = number() & 0xFF;
      if (i < data.size() && data[i] == ';') {
        ++i;
        number(), ++i;  // colour space 2: RGB in percent
        const int r = number();
        ++i;
        const int g = number();
        ++i;
        const int b = number();
        auto to_byte = [](int percent) { return static_cast<std::uint32_t>((percent * 255 + 50) / 100); };
        palette[static_cast<std::size_t>(colour)] = to_byte(r) << 16 | to_byte(g) << 8 | to_byte(b);
      }
    } else if (c == '!') {
      ++i;
      const int repeat = number();
      if (i < data.size()) put(data[i++] - 0x3F, repeat);
    } else if (c == '$') {
      ++i, x = 0;
    } else if (c == '-') {
      ++i, x = 0, ++band;
    } else if (c >= 0x3F && c <= 0x7E) {
      put(c - 0x3F, 1);
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

std::string Screen::row_text(int row) const {
  std::string out;
  for (int c = 0; c < columns; ++c) {
    const char32_t g = at(row, c).glyph;
    if (g < 0x80) {
      out += static_cast<char>(g);
    } else if (g < 0x800) {
      out += static_cast<char>(0xC0 | g >> 6), out += static_cast<char>(0x80 | (g & 0x3F));
    } else if (g < 0x10000) {
      out += static_cast<char>(0xE0 | g >> 12), out += static_cast<char>(0x80 | (g >> 6 & 0x3F)),
          out += static_cast<char>(0x80 | (g & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | g >> 18), out += static_cast<char>(0x80 | (g >> 12 & 0x3F)),
          out += static_cast<char>(0x80 | (g >> 6 & 0x3F)), out += static_cast<char>(0x80 | (g & 0x3F));
    }
  }
  return out;
}

Screen replay(const std::string& bytes, int columns, int rows) {
  Screen s{columns, rows, std::vector<ScreenCell>(static_cast<std::size_t>(columns * rows))};
  int row = 0, col = 0;
  std::uint32_t fg = 0xFF000000, bg = 0xFF000000, default_background = 0xFF000000;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
      if (j >= bytes.size()) break;
      const std::string params = bytes.substr(i + 2, j - i - 2);
      std::vector<int> p;
      for (std::size_t at = 0; at <= params.size();) {
        std::size_t end = params.find(';', at);
        if (end == std::string::npos) end = params.size();
        p.push_back(std::atoi(params.substr(at, end - at).c_str()));
        at = end + 1;
      }
      const char final = bytes[j];
      if (final == 'H') {
        row = p.size() > 0 && p[0] > 0 ? p[0] - 1 : 0;
        col = p.size() > 1 && p[1] > 0 ? p[1] - 1 : 0;
      } else if (final == 'C') {  // a move to the right, over a gap
        col += p[0] > 0 ? p[0] : 1;
      } else if (final == 'J' && params == "2") {
        for (auto& cell : s.cells) cell = ScreenCell{};
      } else if (final == 'm' && (params.empty() || params[0] != '?')) {
        for (std::size_t k = 0; k < p.size(); ++k) {
          if (p[k] == 0) fg = bg = 0xFF000000;
          if (p[k] == 39) fg = 0xFF000000;
          if (p[k] == 49) bg = 0xFF000000;
          if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(p[k + 2]) << 16 | static_cast<std::uint32_t>(p[k + 3]) << 8 |
                                      static_cast<std::uint32_t>(p[k + 4]);
            (p[k] == 38 ? fg : bg) = rgb;
            k += 4;
          }
        }
      }
      i = j + 1;
    } else if (c == 0x1b) {
      // Other escapes: string sequences (DCS, APC, OSC) to their terminator, else two bytes.
      if (i + 1 < bytes.size() && (bytes[i + 1] == 'P' || bytes[i + 1] == '_' || bytes[i + 1] == ']')) {
        const std::size_t end = bytes.find("\x1b\\", i + 2);
        const std::size_t bell = bytes[i + 1] == ']' ? bytes.find('\a', i + 2) : std::string::npos;
        const std::size_t next =
            std::min(end == std::string::npos ? bytes.size() : end + 2, bell == std::string::npos ? bytes.size() : bell + 1);
        const std::string_view body = std::string_view(bytes).substr(i + 2, next - i - 2);
        unsigned r = 0, g = 0, b = 0;
        if (body.rfind("111", 0) == 0)
          default_background = 0xFF000000;
        else if (body.rfind("11;rgb:", 0) == 0 &&
                 std::sscanf(std::string(body.substr(7)).c_str(), "%2x/%2x/%2x", &r, &g, &b) == 3)
          default_background = r << 16 | g << 8 | b;
        i = next;
      } else {
        i += (i + 1 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) ? 3 : 2;
      }
    } else if (c == '\r') {
      col = 0, ++i;
    } else if (c == '\n') {
      row = std::min(row + 1, rows - 1), ++i;
    } else if (c < 0x20) {
      ++i;
    } else {
      char32_t g = c;
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra) g = c & (0x3F >> extra);
      for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < bytes.size(); ++k)
        g = g << 6 | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
      i += static_cast<std::size_t>(extra) + 1;
      if (row < rows && col < columns) s.cells[static_cast<std::size_t>(row * columns + col)] = {g, fg, bg};
      ++col;
    }
  }
  s.default_background = default_background;
  for (ScreenCell& cell : s.cells)
    if (cell.bg == 0xFF000000) cell.bg = default_background;
  return s;
}

}  // namespace vornake::test
