// SPDX-License-Identifier: GPL-2.0-or-later
// --display=window means a window: with none to be had, the run ends before the program
// starts with one line of the host's own and exit_no_window; --display=auto goes on without
// one and says so in one line. Either way no line of SDL or the libraries under it (Xlib,
// libwayland) reaches standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/common/host.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
const fs::path title_binary = fs::path(VORNAKE_BINARY_DIR) / "title" / "title";

struct Ended {
  int status = -1;
  std::string err;
};

// Runs the title with `display`, standard input from /dev/null (no terminal), in this
// process's environment without a display, a session folder or a module folder of its own,
// and with `environment` added.
Ended run_title(const std::string& display, std::vector<std::string> environment, const fs::path& err_file) {
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "VORNAKE_MODULE_DIR="})
      dropped = dropped || entry.rfind(name, 0) == 0;
    if (!dropped) environment.push_back(entry);
  }
  std::vector<std::string> args = {title_binary.string(), "--display=" + display, "--quiet",
                                   "--dos-dir=" + disk.string(), "--keys=x q", "--no-audio"};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY), err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO), dup2(in, STDOUT_FILENO), dup2(err, STDERR_FILENO);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : environment) envp.push_back(e.data());
    argv.push_back(nullptr), envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(err_file);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(DisplayChoice, ANamedWindowWithoutADisplayEndsBeforeTheRunAndAutoGoesOnSayingSo) {
  if (!fs::exists(title_binary) || !fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "no title program or disk here";
  // An X display and a Wayland socket that are not there.
  int free_display = 4711;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free_display))) ++free_display;
  const std::string no_x = "DISPLAY=:" + std::to_string(free_display);
  const std::string window_line =
      "title: --display=window: no window can be opened here (%); --display=auto runs in the terminal or headless instead\n";
  auto with = [](std::string line, const std::string& why) { return line.replace(line.find('%'), 1, why); };
  struct Case {
    const char* label;
    std::string display;
    std::vector<std::string> environment;
    int status;
    std::string err;  // all of standard error
  };
  const std::vector<Case> cases = {
      {"no display at all", "window", {}, vornake::host::exit_no_window, with(window_line, "no display to open a window on")},
      {"an X display that is not there", "window", {no_x}, vornake::host::exit_no_window,
       with(window_line, "no display to open a window on")},
      {"Wayland without a session folder", "window", {"WAYLAND_DISPLAY=vornake-none"}, vornake::host::exit_no_window,
       with(window_line, "no display to open a window on")},
      {"no window module", "WINDOW", {no_x, "VORNAKE_MODULE_DIR=/nonexistent"}, vornake::host::exit_no_window,
       with(window_line, "vornake-window.so is not installed (looked in /nonexistent)")},
      {"auto, no display at all", "auto", {}, 0, "title: no window system or terminal here; running headless\n"},
      {"auto, an X display that is not there", "auto", {no_x}, 0, "title: no display to open a window on; running headless\n"},
      {"auto, Wayland without a session folder", "auto", {"WAYLAND_DISPLAY=vornake-none"}, 0,
       "title: no display to open a window on; running headless\n"},
  };
  const fs::path err_file = fs::temp_directory_path() / ("vornake_display_choice_" + std::to_string(getpid()) + ".err");
  for (const Case& c : cases) {
    const Ended ended = run_title(c.display, c.environment, err_file);
    EXPECT_EQ(ended.status, c.status) << c.label << ": " << ended.err;
    EXPECT_EQ(ended.err, c.err) << c.label;
  }
  fs::remove(err_file);
}

}  // namespace
