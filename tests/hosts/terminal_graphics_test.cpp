// SPDX-License-Identifier: GPL-2.0-or-later
#if VORNAKE_TERMINAL_HOST
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hosts/terminal/terminal_graphics.h"

namespace vornake::host {
namespace {

TerminalTraits traits(std::map<std::string, std::string> environment, ColourDepth depth = ColourDepth::direct) {
  return traits_from_environment(
      [&](const char* name) {
        const auto at = environment.find(name);
        return at == environment.end() ? std::string() : at->second;
      },
      depth);
}

// The automatic choice from the environment alone (no answers to the queries): images where
// the terminal is known to show them, never inside a multiplexer, else characters by depth.
TEST(TerminalGraphics, AutomaticChoiceFromTheEnvironment) {
  using M = GraphicsMethod;
  struct Case {
    std::map<std::string, std::string> environment;
    ColourDepth depth;
    M want;
  } cases[] = {
      {{{"TERM", "xterm-kitty"}}, ColourDepth::direct, M::kitty},
      {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}, ColourDepth::direct, M::kitty},
      {{{"TERM", "xterm-ghostty"}}, ColourDepth::direct, M::kitty},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, ColourDepth::direct, M::kitty},
      {{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "230804"}}, ColourDepth::direct, M::kitty},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, ColourDepth::direct, M::iterm},
      {{{"TERM", "foot"}}, ColourDepth::direct, M::sixel},
      {{{"TERM", "mlterm"}}, ColourDepth::palette_256, M::sixel},
      {{{"TERM", "xterm-256color"}, {"WT_SESSION", "x"}}, ColourDepth::direct, M::sixel},
      {{{"TERM", "xterm-256color"}}, ColourDepth::direct, M::symbols},
      {{{"TERM", "xterm-256color"}}, ColourDepth::palette_256, M::symbols},
      {{{"TERM", "xterm"}}, ColourDepth::palette_16, M::halfblocks},
      {{{"TERM", "vt220"}}, ColourDepth::none, M::halfblocks},
      // Inside tmux or screen: characters even where the outer terminal shows images.
      {{{"TERM", "tmux-256color"}, {"TERM_PROGRAM", "WezTerm"}}, ColourDepth::direct, M::symbols},
      {{{"TERM", "xterm-kitty"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, ColourDepth::direct, M::symbols},
      {{{"TERM", "screen-256color"}, {"KITTY_WINDOW_ID", "1"}}, ColourDepth::palette_256, M::symbols},
      {{{"TERM", "foot"}, {"STY", "1.pts-0.host"}}, ColourDepth::direct, M::symbols},
      {{{"TERM", "screen"}}, ColourDepth::palette_16, M::halfblocks},
  };
  for (const auto& c : cases) {
    const GraphicsChoice choice = choose_graphics(M::automatic, traits(c.environment, c.depth));
    EXPECT_EQ(graphics_method_name(choice.method), std::string(graphics_method_name(c.want)))
        << c.environment.begin()->second;
    EXPECT_FALSE(choice.tmux_passthrough);
    EXPECT_EQ(choice.notice, "");
  }
}

// The answers tell what the environment cannot; where both name a method, the better one
// wins: kitty, then iTerm2's images, then sixel.
TEST(TerminalGraphics, AnswersAndEnvironmentTogether) {
  TerminalTraits t = traits({{"TERM", "xterm-256color"}});
  t.sixel_answered = true;
  EXPECT_EQ(choose_graphics(GraphicsMethod::automatic, t).method, GraphicsMethod::sixel);
  t = traits({{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}});
  t.sixel_answered = true;
  EXPECT_EQ(choose_graphics(GraphicsMethod::automatic, t).method, GraphicsMethod::kitty);
  t = traits({{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}});
  t.sixel_answered = true;
  EXPECT_EQ(choose_graphics(GraphicsMethod::automatic, t).method, GraphicsMethod::iterm);
  t.kitty_answered = true;
  EXPECT_EQ(choose_graphics(GraphicsMethod::automatic, t).method, GraphicsMethod::kitty);
}

// A forced method is used as it is, except images inside a multiplexer: tmux gets them
// wrapped for its passthrough, screen gets symbols and a notice.
TEST(TerminalGraphics, AForcedMethodInsideAMultiplexer) {
  const TerminalTraits plain = traits({{"TERM", "xterm"}}, ColourDepth::palette_16);
  EXPECT_EQ(choose_graphics(GraphicsMethod::symbols, plain).method, GraphicsMethod::symbols);
  EXPECT_EQ(choose_graphics(GraphicsMethod::sixel, plain).method, GraphicsMethod::sixel);
  EXPECT_FALSE(choose_graphics(GraphicsMethod::sixel, plain).tmux_passthrough);

  const TerminalTraits tmux = traits({{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}});
  for (const GraphicsMethod m : {GraphicsMethod::kitty, GraphicsMethod::sixel, GraphicsMethod::iterm}) {
    const GraphicsChoice choice = choose_graphics(m, tmux);
    EXPECT_EQ(choice.method, m);
    EXPECT_TRUE(choice.tmux_passthrough);
  }
  EXPECT_FALSE(choose_graphics(GraphicsMethod::halfblocks, tmux).tmux_passthrough);

  const GraphicsChoice screen = choose_graphics(GraphicsMethod::kitty, traits({{"TERM", "screen"}}, ColourDepth::palette_256));
  EXPECT_EQ(screen.method, GraphicsMethod::symbols);
  EXPECT_FALSE(screen.tmux_passthrough);
  EXPECT_EQ(screen.notice, "screen passes no kitty images; showing symbols");
  EXPECT_EQ(choose_graphics(GraphicsMethod::sixel, traits({{"TERM", "screen"}}, ColourDepth::palette_16)).method,
            GraphicsMethod::halfblocks);
}

// Character cells in colour inside tmux take the pane's default background for the picture's:
// tmux lets a pane set it. Not images, not without colours, not outside tmux or in screen.
TEST(TerminalGraphics, ThePanesBackgroundForCharacterCellsInsideTmux) {
  using M = GraphicsMethod;
  const std::map<std::string, std::string> tmux{{"TERM", "screen-256color"}, {"TMUX", "/tmp/t,1,0"}};
  const struct {
    M wanted;
    std::map<std::string, std::string> environment;
    ColourDepth depth;
    bool pane_background;
  } cases[] = {
      {M::automatic, tmux, ColourDepth::direct, true},         {M::automatic, tmux, ColourDepth::palette_16, true},
      {M::halfblocks, tmux, ColourDepth::palette_256, true},   {M::symbols, {{"TERM", "tmux-256color"}}, ColourDepth::direct, true},
      {M::automatic, tmux, ColourDepth::none, false},          {M::kitty, tmux, ColourDepth::direct, false},
      {M::automatic, {{"TERM", "xterm-256color"}}, ColourDepth::direct, false},
      {M::symbols, {{"TERM", "screen-256color"}, {"STY", "1.pts-0.host"}}, ColourDepth::direct, false},
  };
  for (const auto& c : cases) {
    const GraphicsChoice choice = choose_graphics(c.wanted, traits(c.environment, c.depth));
    EXPECT_EQ(choice.pane_background, c.pane_background)
        << graphics_method_name(c.wanted) << " " << c.environment.begin()->second << " depth " << static_cast<int>(c.depth);
  }
  EXPECT_EQ(default_background_code(0xAAAAAA), "\x1b]11;rgb:aa/aa/aa\x1b\\");
  EXPECT_EQ(default_background_code(0x0055FF), "\x1b]11;rgb:00/55/ff\x1b\\");
}

TEST(TerminalGraphics, MethodNamesBothWays) {
  for (const char* name : {"auto", "kitty", "sixel", "iterm", "symbols", "halfblocks"})
    EXPECT_EQ(graphics_method_name(parse_graphics_method(name).value()), std::string(name));
  EXPECT_FALSE(parse_graphics_method("blocks"));
  EXPECT_FALSE(parse_graphics_method(""));
}

// The answers to the start-up queries: the kitty answer OK for image 31, attribute 4 among
// the device attributes; complete once the device attributes have come.
TEST(TerminalGraphics, QueryAnswers) {
  struct Case {
    const char* answers;
    bool complete, kitty, sixel;
  } cases[] = {
      {"", false, false, false},
      {"\x1b_Gi=31;OK\x1b\\", false, true, false},
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, true, false},
      {"\x1b_Gi=31;ENOENT:unsupported\x1b\\\x1b[?62;4;22c", true, false, true},
      {"\x1b[?64;1;2;4;6;9;15;18;21;22c", true, false, true},
      {"\x1b[?1;2c", true, false, false},
      {"\x1b[?62;14c", true, false, false},  // 14 is not 4
      {"\x1b[?4", false, false, false},       // not yet complete
      {"\x1b[6;20;10t\x1b[?62;4c", true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answers_complete(c.answers), c.complete) << testing::PrintToString(std::string(c.answers));
    EXPECT_EQ(answers_kitty(c.answers), c.kitty) << testing::PrintToString(std::string(c.answers));
    EXPECT_EQ(answers_sixel(c.answers), c.sixel) << testing::PrintToString(std::string(c.answers));
  }
}

TEST(TerminalGraphics, CellSizeAnswer) {
  const auto cell = answers_cell_pixels("\x1b_Gi=31;OK\x1b\\\x1b[6;17;9t\x1b[?62c");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->width, 9);
  EXPECT_EQ(cell->height, 17);
  for (const char* none : {"", "\x1b[?62c", "\x1b[6;17t", "\x1b[6;0;9t", "\x1b[6;17;9"})
    EXPECT_FALSE(answers_cell_pixels(none)) << testing::PrintToString(std::string(none));
}

TEST(TerminalGraphics, TmuxPassthroughDoublesEveryEsc) {
  EXPECT_EQ(tmux_passthrough("\x1b_Ga=d,d=A\x1b\\"), "\x1bPtmux;\x1b\x1b_Ga=d,d=A\x1b\x1b\\\x1b\\");
  EXPECT_EQ(tmux_passthrough("abc"), "\x1bPtmux;abc\x1b\\");
}

// Answers that come late arrive as typed characters: they are taken out until the device
// attributes answer has come; anything else is given back as typed, a lone Esc after the hold.
TEST(TerminalGraphics, LateAnswersAreKeptFromTheProgram) {
  using Clock = LateAnswers::Clock;
  auto characters = [](const std::u32string& text) {
    std::vector<TerminalInput> in;
    for (const char32_t c : text) in.push_back({TerminalInput::Kind::character, c, {}});
    return in;
  };
  auto text_of = [](const std::vector<TerminalInput>& in) {
    std::u32string out;
    for (const TerminalInput& i : in) out += i.kind == TerminalInput::Kind::character ? i.character : U'#';
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::u32string> reads;  // one read each, 10 ms apart
    std::u32string want;
    bool still_expected;
  } cases[] = {
      {"device attributes, then a key", {U"\x1b[?62;4c2"}, U"2", false},
      {"both answers split over reads", {U"\x1b_Gi=31;O", U"K\x1b\\\x1b[?6", U"2c", U"1"}, U"1", false},
      {"all three answers", {U"\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t", U"\x1b[?62;4cn"}, U"n", false},
      {"the cell size alone", {U"\x1b[6;20;10tj"}, U"j", true},
      {"after the last answer nothing is taken", {U"\x1b[?1c", U"\x1b[?1c"}, U"\x1b[?1c", false},
      {"Esc and a letter (Alt-x)", {U"\x1b", U"x"}, U"\x1bx", true},
      {"Esc [ and no answer", {U"\x1b[x"}, U"\x1b[x", true},
      {"Esc Esc", {U"\x1b\x1b_Gi=31;OK\x1b\\"}, U"\x1b", true},
      {"typed text", {U"ja"}, U"ja", true},
  };
  for (const Case& c : cases) {
    LateAnswers late(true);
    Clock::time_point now{};
    std::u32string got;
    for (const std::u32string& read : c.reads) {
      std::vector<TerminalInput> in = characters(read);
      late.filter(in, now);
      got += text_of(in);
      now += std::chrono::milliseconds(10);
    }
    EXPECT_TRUE(got == c.want) << c.what;
    EXPECT_EQ(late.expected(), c.still_expected) << c.what;
  }
  // A lone Esc is held no longer than the hold; a resize passes at once.
  LateAnswers late(true);
  std::vector<TerminalInput> in = characters(U"\x1b");
  late.filter(in, Clock::time_point{});
  EXPECT_TRUE(in.empty());
  in.clear();
  late.filter(in, Clock::time_point{} + LateAnswers::hold + std::chrono::milliseconds(1));
  EXPECT_TRUE(text_of(in) == U"\x1b");
  in = {{TerminalInput::Kind::resize, 0, {}}};
  late.filter(in, Clock::time_point{});
  EXPECT_EQ(in.size(), 1u);
  // Without a query sent, nothing is looked at.
  LateAnswers none;
  in = characters(U"\x1b[?62c");
  none.filter(in, Clock::time_point{});
  EXPECT_EQ(in.size(), 6u);
}

}  // namespace
}  // namespace vornake::host
#endif
