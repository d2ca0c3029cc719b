// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host's graphics under a pseudo-terminal of 80x24 cells of 10x20 pixels: what
// it writes is decoded and compared with the headless snapshot of the same screen (the
// opening at its first key wait). Images must be the snapshot scaled to the image's size,
// nearest neighbour; character pictures must give each cell colours of its own part of the
// picture. Inside tmux and screen images are passed through or become symbols; the flash
// loop's redraws are counted in bytes against the byte bound; every way out leaves no picture
// behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_cells.h"
#include "hosts/terminal/terminal_graphics.h"
#include "hosts/terminal/terminal_picture.h"
#include "tests/hosts/terminal_pty.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;
using test::PtyRun;
using test::Rgb;

const std::string title_binary = std::string(VORNAKE_BINARY_DIR) + "/title/title";
const std::string disk = std::string(VORNAKE_SOURCE_DIR) + "/disk";
const std::vector<std::string> truecolor{"TERM=xterm-256color", "COLORTERM=truecolor"};

// The opening at its first key wait, as the headless host shows it.
const Rgb& opening_snapshot() {
  static const Rgb snapshot = [] {
    const fs::path dir = fs::temp_directory_path() / ("vornake-terminal-pictures-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string png = (dir / "opening.png").string();
    const std::string command = "'" + title_binary + "' --display=none --quiet --dos-dir='" + disk + "' --keys 'snap:" +
                                png + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
    Rgb image = test::read_png_file(png);
    fs::remove_all(dir);
    return image;
  }();
  return snapshot;
}

// Without pacing: the opening is drawn at once, and the flashes run as fast as the model
// makes them, the hardest case for the redraw limit.
std::vector<std::string> title_arguments(const std::string& method) {
  return {"--display=terminal", "--no-audio", "--speed=max", "--dos-dir=" + disk, "--terminal-graphics=" + method};
}

int channel(std::uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

// Pixels that differ by more than `tolerance` in a channel; the first one described.
int differences(const Rgb& got, const Rgb& want, int tolerance, std::string& first) {
  if (got.width != want.width || got.height != want.height) {
    first = "size " + std::to_string(got.width) + "x" + std::to_string(got.height);
    return -1;
  }
  int count = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) {
    bool same = true;
    for (int shift : {16, 8, 0})
      if (std::abs(channel(got.pixels[i], shift) - channel(want.pixels[i], shift)) > tolerance) same = false;
    if (!same && count++ == 0) {
      char colours[40];
      std::snprintf(colours, sizeof colours, " (%06X, not %06X)", got.pixels[i], want.pixels[i]);
      first = "pixel " + std::to_string(i % static_cast<std::size_t>(got.width)) + "," +
              std::to_string(i / static_cast<std::size_t>(got.width)) + colours;
    }
  }
  return count;
}

TEST(TerminalPictures, KittyImageIsTheScreenScaledToItsSize) {
  const Rgb& want = opening_snapshot();
  PtyRun run(title_binary, title_arguments("kitty"), truecolor, {});
  test::PlacedImage shown;
  std::string first;
  const bool matched = run.read_until([&](const std::string& bytes) {
    shown = test::last_kitty_image(bytes);
    return shown.image.width > 0 &&
           differences(shown.image, test::scaled_nearest(want, shown.image.width, shown.image.height), 0, first) == 0;
  });
  EXPECT_TRUE(matched) << "the last image differs at " << first;
  // At 4:3 in cells of 10x20 pixels: 64x24 cells, with every pixel of the picture.
  EXPECT_EQ(shown.columns, 64);
  EXPECT_EQ(shown.rows, 24);
  EXPECT_GE(shown.image.width, 640);
  EXPECT_NEAR(static_cast<double>(shown.image.width) / shown.image.height, 4.0 / 3.0, 0.02);
  const std::size_t before_stop = run.bytes().size();
  EXPECT_EQ(run.stop(), 120);
  const std::string end = run.bytes().substr(before_stop);
  EXPECT_NE(end.find(host::kitty_delete_all), std::string::npos) << "the kitty images were not deleted";
  EXPECT_NE(end.find("\x1b[?1049l"), std::string::npos) << "the normal screen did not come back";
}

// A sixel image is the screen at the cells' own pixels, within 2560x1920: a terminal of
// 1000x1000 cells gets an image of the picture four times over, not one of 10000x7500, and
// cells that say they are larger than any font are taken as 10x20.
TEST(TerminalPictures, SixelImageIsTheScreenAtTheCellsPixelSize) {
  const Rgb& want = opening_snapshot();
  struct Case {
    const char* label;
    test::PtySize size;
    int width, height;  // of the image
  } cases[] = {
      // 4:3 in whole cells of 10x20 pixels, off the last row: 61x23 cells, in whole bands of
      // six pixel rows.
      {"80x24 cells of 10x20", {}, 610, 456},
      {"1000x1000 cells of 10x20", {1000, 1000, 10000, 20000}, 2560, 1920},
      {"cells of 400x400", {80, 24, 32000, 9600}, 610, 456},
  };
  for (const Case& c : cases) {
    PtyRun run(title_binary, title_arguments("sixel"), truecolor, c.size);
    Rgb shown;
    std::string first;
    // Sixel colours are percentages: 170 comes back as 168, so 3 either way is exact here.
    const bool matched = run.read_until([&](const std::string& bytes) {
      shown = test::last_sixel_image(bytes);
      return shown.width > 0 && differences(shown, test::scaled_nearest(want, shown.width, shown.height), 3, first) == 0;
    });
    EXPECT_TRUE(matched) << c.label << ": the last image differs at " << first;
    EXPECT_EQ(shown.width, c.width) << c.label;
    EXPECT_EQ(shown.height, c.height) << c.label;
    EXPECT_EQ(run.stop(), 120) << c.label;
  }
}

TEST(TerminalPictures, ItermImageIsTheScreenScaledToItsSize) {
  const Rgb& want = opening_snapshot();
  PtyRun run(title_binary, title_arguments("iterm"), truecolor, {});
  test::PlacedImage shown;
  std::string first;
  const bool matched = run.read_until([&](const std::string& bytes) {
    shown = test::last_iterm_image(bytes);
    return shown.image.width > 0 &&
           differences(shown.image, test::scaled_nearest(want, shown.image.width, shown.image.height), 0, first) == 0;
  });
  EXPECT_TRUE(matched) << "the last image differs at " << first;
  // Off the last row: 61x23 cells at 4:3, the image with at least every pixel of the picture
  // (the terminal scales it into the cells).
  EXPECT_EQ(shown.columns, 61);
  EXPECT_EQ(shown.rows, 23);
  EXPECT_GE(shown.image.width, 640);
  EXPECT_GE(shown.image.height, 480);
  EXPECT_EQ(run.stop(), 120);
}

// Inside tmux the automatic choice is symbols and no image sequence goes out; a forced image
// method goes out wrapped for tmux's passthrough, whole (the wrapped image is the screen), and
// so does the deletion of the kitty images at the end. Inside screen a forced image method
// becomes symbols, and one line says so after the run.
TEST(TerminalPictures, InsideAMultiplexer) {
  const Rgb& want = opening_snapshot();
  const std::vector<std::string> tmux{"TERM=screen-256color", "TMUX=/tmp/tmux-0/default,1,0"};
  const std::vector<std::string> screen{"TERM=screen-256color", "STY=1.pts-0.host"};
  auto has_symbols = [](const std::string& bytes) {
    const test::Screen s = test::replay(bytes, 80, 24);
    int pictured = 0;
    for (const test::ScreenCell& cell : s.cells)
      if (cell.glyph >= U'\u2580') ++pictured;
    return pictured > 100;
  };
  auto has_image = [](const std::string& bytes) {
    return bytes.find("\x1b_G") != std::string::npos || bytes.find("\x1bP0;1;0q") != std::string::npos ||
           bytes.find("\x1b]1337") != std::string::npos;
  };
  {
    PtyRun run(title_binary, title_arguments("auto"), tmux, {});
    EXPECT_TRUE(run.read_until(has_symbols)) << "tmux, auto: no symbols";
    EXPECT_EQ(run.stop(), 120);
    EXPECT_FALSE(has_image(run.bytes())) << "tmux, auto: an image sequence went out";
  }
  {
    PtyRun run(title_binary, title_arguments("kitty"), tmux, {});
    std::string first;
    EXPECT_TRUE(run.read_until([&](const std::string& bytes) {
      const test::PlacedImage shown = test::last_kitty_image(test::unwrap_tmux_passthrough(bytes));
      return shown.image.width > 0 &&
             differences(shown.image, test::scaled_nearest(want, shown.image.width, shown.image.height), 0, first) == 0;
    })) << "tmux, kitty: the wrapped image differs at " << first;
    const std::size_t before_stop = run.bytes().size();
    EXPECT_EQ(run.stop(), 120);
    EXPECT_NE(run.bytes().find(host::tmux_passthrough(host::kitty_delete_all), before_stop), std::string::npos)
        << "tmux, kitty: the images were not deleted through the passthrough";
    std::string outside = run.bytes();  // nothing of the image outside the passthrough
    for (std::size_t at = outside.find("\x1bPtmux;"); at != std::string::npos; at = outside.find("\x1bPtmux;"))
      outside.erase(at, outside.find("\x1b\\", at + 7) + 2 - at);
    EXPECT_EQ(outside.find("\x1b_G"), std::string::npos) << "tmux, kitty: an image went out unwrapped";
  }
  {
    PtyRun run(title_binary, title_arguments("sixel"), screen, {});
    EXPECT_TRUE(run.read_until(has_symbols)) << "screen, sixel: no symbols";
    EXPECT_EQ(run.stop(), 120);
    EXPECT_FALSE(has_image(run.bytes())) << "screen, sixel: an image sequence went out";
    EXPECT_NE(run.bytes().find("terminal: screen passes no sixel images; showing symbols"), std::string::npos);
  }
}

// However the run ends (the stop key, a stop signal, a crash, a quit), what comes after the last
// picture gives the terminal back: kitty images deleted, the screen cleared, the cursor shown,
// the normal screen back.
TEST(TerminalPictures, EveryWayOutLeavesNoPicture) {
  struct Way {
    const char* what;
    int signal_number;  // 0: the stop key
    int status;
  } ways[] = {{"Ctrl-]", 0, 120},
              {"SIGTERM", SIGTERM, 120},
              {"SIGHUP", SIGHUP, 120},
              {"SIGSEGV", SIGSEGV, 128 + SIGSEGV},
              {"SIGQUIT from another process", SIGQUIT, 128 + SIGQUIT}};
  for (const char* method : {"kitty", "symbols"}) {
    for (const Way& way : ways) {
      PtyRun run(title_binary, title_arguments(method), truecolor, {});
      ASSERT_TRUE(run.read_until([&](const std::string& b) {
        return std::string(method) == "kitty" ? test::last_kitty_image(b).image.width > 0
                                               : b.find("\x1b[38;2;") != std::string::npos;
      }));
      const std::size_t before = run.bytes().size();
      EXPECT_EQ(way.signal_number ? run.end_by_signal(way.signal_number) : run.stop(), way.status)
          << method << ", " << way.what;
      const std::string end = run.bytes().substr(before);
      const std::size_t deleted = end.find(host::kitty_delete_all), cleared = end.find("\x1b[H\x1b[2J"),
                        cursor = end.find("\x1b[?25h"), normal = end.find("\x1b[?1049l");
      if (std::string(method) == "kitty") {
        EXPECT_NE(deleted, std::string::npos) << method << ", " << way.what;
      }
      EXPECT_NE(cleared, std::string::npos) << method << ", " << way.what;
      EXPECT_NE(cursor, std::string::npos) << method << ", " << way.what;
      EXPECT_NE(normal, std::string::npos) << method << ", " << way.what;
      EXPECT_LT(cleared, normal) << method << ", " << way.what << ": the picture was cleared after leaving";
      EXPECT_TRUE(run.modes_as_at_start()) << method << ", " << way.what << ": the modes were not given back";
    }
  }
}

// A run that chose its display by itself and found no window says, in one line before the
// terminal is taken, that it uses the terminal: with no window system at all, and with a
// display that cannot be opened.
TEST(TerminalPictures, TheFallbackToTheTerminalIsSaidInOneLine) {
  for (const char* display : {"", "DISPLAY=:987"}) {
    std::vector<std::string> environment = truecolor;
    if (*display) environment.push_back(display);
    PtyRun run(title_binary, {"--no-audio", "--speed=max", "--dos-dir=" + disk}, environment, {});
    ASSERT_TRUE(run.read_until([](const std::string& b) { return b.find("\x1b[?1049h") != std::string::npos; }))
        << display << ": the terminal was not taken";
    EXPECT_EQ(run.stop(), 120);
    const std::string before = run.bytes().substr(0, run.bytes().find("\x1b[?1049h"));
    std::vector<std::string> ours;
    for (std::size_t at = 0; at < before.size();) {
      const std::size_t end = std::min(before.find("\r\n", at), before.size());
      if (before.compare(at, 7, "title: ") == 0) ours.push_back(before.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(ours.size(), 1u) << display << ": " << before;
    const std::string tail = "; using the terminal";
    EXPECT_TRUE(ours[0].size() > tail.size() && ours[0].compare(ours[0].size() - tail.size(), tail.size(), tail) == 0)
        << display << ": " << ours[0];
    if (!*display) {
      EXPECT_EQ(ours[0], "title: no window system here; using the terminal");
    }
  }
}

// A terminal that answers the start-up queries only after the wait (a slow link): its answer
// "ESC [ ? 62 ; 2 c" must not reach setup as keys, where 2 would end the menu.
TEST(TerminalPictures, LateAnswersDoNotReachTheProgram) {
  const std::string setup_binary = std::string(VORNAKE_BINARY_DIR) + "/setup/setup";
  PtyRun run(setup_binary, {"--display=terminal", "--no-audio", "--dos-dir=" + disk}, truecolor, {});
  auto shows = [](const std::string& bytes, const std::string& text) {
    const test::Screen screen = test::replay(bytes, 80, 24);
    for (int row = 0; row < 24; ++row)
      if (screen.row_text(row).find(text) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(run.read_until([&](const std::string& b) { return shows(b, "UM DAS SETUP ABZUBRECHEN"); }));
  run.type("\x1b_Gi=31;ENOENT:no\x1b\\\x1b[?62;2c");
  run.type("1");
  EXPECT_TRUE(run.read_until([&](const std::string& b) { return shows(b, "Diskettenlaufwerkbuchstabe eingeben"); }))
      << "setup did not take the key after the answers";
  EXPECT_EQ(run.stop(), 120);
  EXPECT_TRUE(run.modes_as_at_start()) << "the modes found before the queries were not given back";
}

// A terminal that tells neither its pixels in the window size report nor its name, but
// answers the queries: device attributes with sixel, cells of 8x16 pixels. The automatic
// choice is sixel, at those cells: 61x23 cells of 8x16, in whole bands of six pixel rows.
TEST(TerminalPictures, AutomaticSixelFromTheAnswersAtTheAnsweredCellSize) {
  const Rgb& want = opening_snapshot();
  PtyRun run(title_binary, title_arguments("auto"), truecolor, {80, 24, 0, 0});
  run.type("\x1b[6;16;8t\x1b[?62;4;22c");  // waiting in the terminal's input when the query comes
  Rgb shown;
  std::string first;
  const bool matched = run.read_until([&](const std::string& bytes) {
    shown = test::last_sixel_image(bytes);
    return shown.width > 0 && differences(shown, test::scaled_nearest(want, shown.width, shown.height), 3, first) == 0;
  });
  EXPECT_TRUE(matched) << "no sixel image, or it differs at " << first;
  EXPECT_EQ(shown.width, 488);
  EXPECT_EQ(shown.height, 366);
  EXPECT_EQ(run.stop(), 120);
  EXPECT_TRUE(run.modes_as_at_start()) << "the modes found before the queries were not given back";
}

struct CharacterCase {
  const char* method;
  host::PictureFit area;  // of 80x24 cells
  bool in_tmux = false;   // the background then is the pane's default background (OSC 11)
};

std::vector<std::string> inside_tmux(std::vector<std::string> environment) {
  environment.push_back("TMUX=/tmp/tmux-0/default,1,0");
  return environment;
}

class CharacterPictures : public testing::TestWithParam<CharacterCase> {};

// Each cell's two colours lie within the colours of its own part of the picture (channel by
// channel): a cell shows its part's colours or a mix of them, nothing from elsewhere. The
// picture alone: without the captions as text, which 80x24 has by default.
TEST_P(CharacterPictures, EachCellHasTheColoursOfItsPart) {
  const Rgb& want = opening_snapshot();
  const CharacterCase c = GetParam();
  auto arguments = title_arguments(c.method);
  arguments.push_back("--terminal-captions=off");
  PtyRun run(title_binary, arguments, c.in_tmux ? inside_tmux(truecolor) : truecolor, {});
  const int top = (24 - c.area.rows) / 2, left = (80 - c.area.columns) / 2;
  std::string first;
  auto cells_fit = [&](const std::string& bytes) {
    const test::Screen screen = test::replay(bytes, 80, 24);
    int bad = 0, coloured = 0;
    for (int row = 0; row < c.area.rows; ++row)
      for (int col = 0; col < c.area.columns; ++col) {
        const test::ScreenCell& cell = screen.at(top + row, left + col);
        const int x0 = col * want.width / c.area.columns, x1 = (col + 1) * want.width / c.area.columns;
        const int y0 = row * want.height / c.area.rows, y1 = (row + 1) * want.height / c.area.rows;
        int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
        for (int y = std::max(y0 - 1, 0); y < std::min(y1 + 1, want.height); ++y)
          for (int x = std::max(x0 - 1, 0); x < std::min(x1 + 1, want.width); ++x)
            for (int k = 0; k < 3; ++k) {
              const int v = channel(want.pixels[static_cast<std::size_t>(y * want.width + x)], 16 - 8 * k);
              low[k] = std::min(low[k], v), high[k] = std::max(high[k], v);
            }
        // Only the colours that show: a blank shows its background, a full block its
        // foreground.
        const bool fg_shows = cell.glyph != U' ', bg_shows = cell.glyph != U'\u2588';
        for (const std::uint32_t colour : {fg_shows ? cell.fg : cell.bg, bg_shows ? cell.bg : cell.fg}) {
          if (colour == 0xFF000000) continue;
          ++coloured;
          for (int k = 0; k < 3; ++k) {
            const int v = channel(colour, 16 - 8 * k);
            if (v < low[k] - 1 || v > high[k] + 1) {
              if (bad++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, "cell %d,%d shows %06X, its part has %02X-%02X %02X-%02X %02X-%02X",
                              row, col, colour, low[0], high[0], low[1], high[1], low[2], high[2]);
                first = text;
              }
              break;
            }
          }
        }
      }
    return bad == 0 && coloured >= c.area.rows * c.area.columns;
  };
  EXPECT_TRUE(run.read_until(cells_fit)) << "a cell has colours from elsewhere: " << first;
  EXPECT_EQ(run.stop(), 120);
}

INSTANTIATE_TEST_SUITE_P(Methods, CharacterPictures,
                         testing::Values(CharacterCase{"symbols", {64, 24}}, CharacterCase{"halfblocks", {64, 24}},
                                         CharacterCase{"symbols", {64, 24}, true},
                                         CharacterCase{"halfblocks", {64, 24}, true}),
                         [](const auto& p) { return std::string(p.param.method) + (p.param.in_tmux ? "_in_tmux" : ""); });

// The text the program wrote on the graphics screen is readable in the character pictures,
// where the picture alone is too coarse for letters: by default at 80x24, and when forced.
TEST(TerminalPictures, CaptionsAreTextOverCharacterPictures) {
  for (const char* method : {"symbols", "halfblocks"})
    for (const char* option : {"", "--terminal-captions", "--terminal-captions=on"}) {
      auto arguments = title_arguments(method);
      if (*option) arguments.push_back(option);
      PtyRun run(title_binary, arguments, truecolor, {});
      auto shows = [](const std::string& bytes, const std::string& text) {
        const test::Screen screen = test::replay(bytes, 80, 24);
        for (int row = 0; row < 24; ++row)
          if (screen.row_text(row).find(text) != std::string::npos) return true;
        return false;
      };
      EXPECT_TRUE(
          run.read_until([&](const std::string& b) { return shows(b, "DALVORIEN - SOFTWARE") && shows(b, "Präsentiert"); }))
          << method << " " << option;
      EXPECT_EQ(run.stop(), 120);
    }
}

// Inside tmux the title picture's flash is the pane's default background alone: after the
// first flash state (which also turns attribute 6 light red) each redraw is one OSC 11 of
// light grey or black and no cell, the border around the picture stays black, and the pane
// gets its own background back at the end.
TEST(TerminalPictures, InsideTmuxAFlashIsThePanesBackgroundAlone) {
  PtyRun run(title_binary, title_arguments("symbols"), inside_tmux(truecolor), {});
  run.type("x");  // taken at the captions' key: on to the title picture and its flashing
  const std::string grey = host::default_background_code(0xAAAAAA), black = host::default_background_code(0);
  auto greys = [&](const std::string& bytes) {
    std::vector<std::size_t> at;
    for (std::size_t p = bytes.find(grey); p != std::string::npos; p = bytes.find(grey, p + 1)) at.push_back(p);
    return at;
  };
  ASSERT_TRUE(run.read_until([&](const std::string& b) { return greys(b).size() >= 8; })) << "no flashing in grey";
  const std::vector<std::size_t> at = greys(run.bytes());
  std::string between = run.bytes().substr(at[1], at.back() + grey.size() - at[1]);
  for (const std::string& code : {grey, black})
    for (std::size_t p = between.find(code); p != std::string::npos; p = between.find(code)) between.erase(p, code.size());
  EXPECT_EQ(between, "") << "a flash redraw wrote more than the pane's background";

  const test::Screen screen = test::replay(run.bytes().substr(0, at.back() + grey.size()), 80, 24);
  EXPECT_EQ(screen.default_background, 0xAAAAAAu);
  int grey_cells = 0;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 80; ++col) {
      const bool border = col < 8 || col >= 72;  // the picture: 64x24 cells in the middle
      if (border) {
        EXPECT_EQ(screen.at(row, col).bg, 0u) << "border cell " << row << "," << col;
      }
      if (!border && screen.at(row, col).bg == 0xAAAAAA) ++grey_cells;
    }
  EXPECT_GT(grey_cells, 64 * 24 / 4) << "the picture's background is not the pane's";

  const std::size_t before_stop = run.bytes().size();
  EXPECT_EQ(run.stop(), 120);
  const std::size_t reset = run.bytes().rfind(host::default_background_reset);
  EXPECT_NE(reset, std::string::npos) << "the pane's background was not given back";
  EXPECT_GE(reset, std::max(before_stop, run.bytes().rfind("\x1b]11;rgb:")));
}

struct ReaderCase {
  const char* name;
  std::size_t chunk;
  int pause_ms;
};

class FlashOutput : public testing::TestWithParam<ReaderCase> {};

// While the title picture flashes, every redraw is one image of the picture, sent again in
// its new colours. The host sends at most 1 / 40 ms redraws a second (terminal_redraw_intervals,
// tested with the byte rate in redraw_gate_test), so redraws this small keep the output within
// terminal_bytes_per_second even at that rate; larger ones would be held back by the byte
// rate. Counted in bytes, not timed: how fast the run goes does not matter. A slow reader only
// slows the redraws; the stop key still ends the run.
TEST_P(FlashOutput, EachRedrawIsOneImageSmallEnoughForTheByteBound) {
  const ReaderCase reader = GetParam();
  PtyRun run(title_binary, title_arguments("kitty"), truecolor, {});
  run.read_in_pieces(reader.chunk, std::chrono::milliseconds(reader.pause_ms));
  ASSERT_TRUE(run.read_until([](const std::string& b) { return !test::last_kitty_image(b).image.pixels.empty(); }));
  run.type("x");  // past the key wait: the title picture, then its flashing until a key
  // The flashing picture is 320 pixels wide, sent at 320x240 (as PNG).
  ASSERT_TRUE(run.read_until([](const std::string& b) { return test::last_kitty_image(b).image.width == 320; }));
  const std::size_t start = run.bytes().rfind("\x1b_Ga=T");
  constexpr int redraws_looked_at = 12;
  auto redraw_starts = [start](const std::string& bytes) {
    std::vector<std::size_t> at;
    for (std::size_t p = bytes.find("\x1b_Ga=T", start); p != std::string::npos; p = bytes.find("\x1b_Ga=T", p + 1))
      at.push_back(p);
    return at;
  };
  ASSERT_TRUE(run.read_until([&](const std::string& b) {
    return static_cast<int>(redraw_starts(b).size()) > redraws_looked_at;
  })) << "the picture did not flash";
  const std::vector<std::size_t> starts = redraw_starts(run.bytes());
  std::size_t largest = 0;
  for (int k = 0; k < redraws_looked_at; ++k) {
    const std::string redraw = run.bytes().substr(starts[static_cast<std::size_t>(k)],
                                                  starts[static_cast<std::size_t>(k) + 1] - starts[static_cast<std::size_t>(k)]);
    EXPECT_EQ(test::last_kitty_image(redraw).image.width, 320) << "redraw " << k;
    largest = std::max(largest, redraw.size());
  }
  const double most_redraws_a_second = 1.0 / std::chrono::duration<double>(host::terminal_redraw_intervals.picture).count();
  RecordProperty("largest_redraw_bytes", static_cast<int>(largest));
  EXPECT_LE(static_cast<double>(largest) * most_redraws_a_second, host::terminal_bytes_per_second)
      << "a redraw of " << largest << " bytes, " << most_redraws_a_second << " a second";
  EXPECT_EQ(run.stop(), 120);
}

INSTANTIATE_TEST_SUITE_P(Readers, FlashOutput,
                         testing::Values(ReaderCase{"fast", 65536, 0}, ReaderCase{"slow", 4096, 10}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vornake
