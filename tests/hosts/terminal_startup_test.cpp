// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's start, under a pseudo-terminal: the keyboard's signal keys while the
// start-up queries wait for their answers (the terminal is not raw yet), and a TERM that
// terminfo has no entry for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal/terminal_graphics.h"
#include "tests/hosts/terminal_pty.h"

namespace vornake {
namespace {

using test::PtyRun;

const std::string disk = std::string(VORNAKE_SOURCE_DIR) + "/disk";
const std::vector<std::string> truecolor{"TERM=xterm-256color", "COLORTERM=truecolor"};

std::string binary(const char* program) { return std::string(VORNAKE_BINARY_DIR) + "/" + program + "/" + program; }

// Ctrl-\ and Ctrl-C typed while the queries wait (the terminal answers nothing, so they wait
// their whole time) ask for the stop: status 120, the signal named, the modes found at the
// start given back; both at once end the process at the second, the modes given back too.
// Ctrl-\ ended the process with SIGQUIT and a core, its terminal left without canonical input
// and echo.
TEST(TerminalStart, SignalKeysDuringTheQueriesStopTheRun) {
  struct Case {
    const char* key;
    const char* signal_name;  // nullptr: a second signal ends the process at once, unsaid
  } cases[] = {{"\x1c", "SIGQUIT"}, {"\x03", "SIGINT"}, {"\x03\x1c", nullptr}};
  for (const char* program : {"title", "setup"})
    for (const Case& c : cases) {
      PtyRun run(binary(program), {"--display=terminal", "--no-audio", "--dos-dir=" + disk}, truecolor, {});
      ASSERT_TRUE(run.read_until([](const std::string& b) { return b.find(host::graphics_query) != std::string::npos; }))
          << program << ": no queries";
      run.type(c.key);
      const int status = run.finish();
      const std::string label = std::string(program) + ", " + (c.signal_name ? c.signal_name : "SIGINT and SIGQUIT");
      EXPECT_EQ(status, 120) << label << " (-1: it did not end; the key came too late?)";
      if (c.signal_name) {
        EXPECT_NE(run.bytes().find(std::string("terminal: stopped by ") + c.signal_name), std::string::npos)
            << label << ": " << run.bytes().substr(run.bytes().size() > 300 ? run.bytes().size() - 300 : 0);
      }
      EXPECT_TRUE(run.modes_as_at_start()) << label << ": the modes were not given back";
      if (status != 120 && status != 128 + 3) run.stop();
    }
}

// A TERM that terminfo has no entry for (a new terminal's own name over SSH), or none at all:
// the terminal is drawn as xterm-256color, and one line after the run says so.
TEST(TerminalStart, AnUnknownTerminalTypeIsDrawnAsABasicOne) {
  struct Case {
    const char* environment;  // "TERM" alone unsets it
    const char* line;
  } cases[] = {
      {"TERM=vornake-no-such-terminal",
       "terminal: no terminfo entry for TERM=vornake-no-such-terminal; drawn as xterm-256color"},
      {"TERM", "terminal: TERM is not set; drawn as xterm-256color"},
  };
  for (const Case& c : cases) {
    PtyRun run(binary("title"),
               {"--display=terminal", "--no-audio", "--dos-dir=" + disk, "--terminal-graphics=symbols"},
               {c.environment, "COLORTERM=truecolor"}, {});
    // xterm-256color's alternate screen, then the picture in direct colour.
    ASSERT_TRUE(run.read_until([](const std::string& b) {
      const std::size_t alternate = b.find("\x1b[?1049h");
      return alternate != std::string::npos && b.find("\x1b[38;2;", alternate) != std::string::npos;
    })) << c.environment << ": the picture was not drawn";
    EXPECT_EQ(run.stop(), 120) << c.environment;
    const std::string& bytes = run.bytes();
    EXPECT_NE(bytes.find(std::string(c.line) + "\r\n"), std::string::npos) << c.environment << ": " << bytes.substr(bytes.rfind("\x1b[?1049l"));
    EXPECT_EQ(bytes.find("running headless"), std::string::npos) << c.environment;
    EXPECT_TRUE(run.modes_as_at_start()) << c.environment;
  }
}

}  // namespace
}  // namespace vornake
