// SPDX-License-Identifier: GPL-2.0-or-later
// The bytes the terminal host sends while title's picture flashes, as a user would see it run
// (speed 1), under a pseudo-terminal of 80x24 cells of 10x20 pixels: with a reader as fast as
// the machine, and with one as slow as a modest remote link (4 KB every 10 ms, 400 KB a
// second). Per picture method the bytes and the redraws a second over the measured stretch,
// against the host's bound of 2,000,000 bytes a second.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/process/workloads.h"

namespace vornake::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Reader {
  const char* name;
  std::size_t chunk;
  std::chrono::milliseconds pause;
};

struct Flash {
  double bytes_per_second = 0, redraws_per_second = 0;
};

pid_t start_in_pty(const std::vector<std::string>& argv, int& fd) {
  winsize ws{};
  ws.ws_col = 80, ws.ws_row = 24, ws.ws_xpixel = 800, ws.ws_ypixel = 480;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    for (const char* name : {"TMUX", "STY", "TERM_PROGRAM", "KITTY_WINDOW_ID", "KONSOLE_VERSION", "WT_SESSION", "DISPLAY",
                             "WAYLAND_DISPLAY"})
      unsetenv(name);
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Reads for `seconds` as `reader` does; what was read, or only its count when `keep` is false.
std::size_t read_for(int fd, double seconds, const Reader& reader, std::string* keep) {
  std::vector<char> buffer(reader.chunk);
  std::size_t total = 0;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) throw std::runtime_error("the title ended early");
    total += static_cast<std::size_t>(n);
    if (keep) keep->append(buffer.data(), static_cast<std::size_t>(n));
    if (reader.pause.count() > 0) std::this_thread::sleep_for(reader.pause);
  }
  return total;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

Flash measure(const Settings& s, const std::string& method, const std::string& image_start, const Reader& reader) {
  int fd = -1;
  const pid_t pid = start_in_pty({s.title, "--display=terminal", "--no-audio", "--dos-dir=" + s.disk, "--keys=x",
                                  "--terminal-graphics=" + method},
                                 fd);
  Flash f;
  try {
    read_for(fd, s.settle_seconds, reader, nullptr);  // the opening, then the picture flashing
    std::string flashing;
    const auto began = Clock::now();
    read_for(fd, s.idle_seconds, reader, &flashing);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    f.bytes_per_second = static_cast<double>(flashing.size()) / seconds;
    if (!image_start.empty()) f.redraws_per_second = static_cast<double>(count(flashing, image_start)) / seconds;
  } catch (...) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);
    throw;
  }
  [[maybe_unused]] const auto sent = ::write(fd, "\x1d", 1);  // the stop key
  for (char buffer[65536]; ::read(fd, buffer, sizeof buffer) > 0;) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(fd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 120) throw std::runtime_error("the title did not stop at Ctrl-]");
  return f;
}

std::string kilobytes(double bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f KB/s", bytes / 1000);
  return text;
}

}  // namespace

std::vector<Row> terminal_bytes(const Settings& s) {
  const Reader readers[] = {{"fast reader", 65536, std::chrono::milliseconds(0)},
                            {"reader of 400 KB/s", 4096, std::chrono::milliseconds(10)}};
  struct Method {
    const char* name;
    const char* image_start;
  } methods[] = {{"kitty", "\x1b_Ga=T"}, {"sixel", "\x1bP0;1;0q"}, {"iterm", "\x1b]1337;File="},
                 {"symbols", ""},         {"halfblocks", ""}};
  std::vector<Row> rows;
  for (const Method& m : methods)
    for (const Reader& r : readers) {
      const Flash f = measure(s, m.name, m.image_start, r);
      std::string ours = kilobytes(f.bytes_per_second);
      if (*m.image_start) {
        char redraws[48];
        std::snprintf(redraws, sizeof redraws, ", %.1f images/s", f.redraws_per_second);
        ours += redraws;
      }
      rows.push_back({std::string("terminal 80×24 (10×20-pixel cells), picture flashing, ") + m.name + ", " + r.name, ours,
                      "", "", "≤ 2,000 KB/s"});
    }
  return rows;
}

}  // namespace vornake::bench
