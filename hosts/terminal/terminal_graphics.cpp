// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_graphics.h"

#include <array>
#include <utility>

namespace vornake::host {
namespace {

constexpr std::array<std::pair<GraphicsMethod, const char*>, 6> method_names{{
    {GraphicsMethod::automatic, "auto"},
    {GraphicsMethod::kitty, "kitty"},
    {GraphicsMethod::sixel, "sixel"},
    {GraphicsMethod::iterm, "iterm"},
    {GraphicsMethod::symbols, "symbols"},
    {GraphicsMethod::halfblocks, "halfblocks"},
}};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The device attributes answer: ESC [ ? Ps ; Ps ... c. Its parameters, "" when there is none.
std::string_view device_attributes(std::string_view answers) {
  const std::size_t start = answers.find("\x1b[?");
  if (start == std::string_view::npos) return {};
  const std::size_t end = answers.find('c', start + 3);
  if (end == std::string_view::npos) return {};
  return answers.substr(start + 3, end - start - 3);
}

GraphicsMethod best_automatic(const TerminalTraits& t) {
  if (t.kitty_answered) return GraphicsMethod::kitty;
  if (t.term == "xterm-kitty" || t.kitty_window || t.term == "xterm-ghostty" || t.term_program == "ghostty" ||
      t.term_program == "WezTerm" || t.konsole)
    return GraphicsMethod::kitty;
  if (t.term_program == "iTerm.app") return GraphicsMethod::iterm;
  if (t.sixel_answered) return GraphicsMethod::sixel;
  if (starts_with(t.term, "foot") || starts_with(t.term, "mlterm") || starts_with(t.term, "contour") ||
      t.windows_terminal)
    return GraphicsMethod::sixel;
  return GraphicsMethod::automatic;  // no image method known
}

}  // namespace

std::optional<GraphicsMethod> parse_graphics_method(std::string_view name) {
  for (const auto& [method, text] : method_names)
    if (name == text) return method;
  return std::nullopt;
}

const char* graphics_method_name(GraphicsMethod method) {
  for (const auto& [m, text] : method_names)
    if (m == method) return text;
  return "?";
}

GraphicsChoice choose_graphics(GraphicsMethod wanted, const TerminalTraits& t) {
  const bool colourful = t.depth == ColourDepth::direct || t.depth == ColourDepth::palette_256;
  const GraphicsMethod characters = colourful ? GraphicsMethod::symbols : GraphicsMethod::halfblocks;
  GraphicsChoice choice;
  if (wanted == GraphicsMethod::automatic) {
    const GraphicsMethod image = (t.in_tmux || t.in_screen) ? GraphicsMethod::automatic : best_automatic(t);
    choice.method = image == GraphicsMethod::automatic ? characters : image;
  } else {
    choice.method = wanted;
    if (shows_pixels(wanted) && t.in_screen) {
      choice.method = characters;
      choice.notice = std::string("screen passes no ") + graphics_method_name(wanted) + " images; showing " +
                      graphics_method_name(characters);
    } else if (shows_pixels(wanted) && t.in_tmux) {
      choice.tmux_passthrough = true;
    }
  }
  choice.pane_background = t.in_tmux && !shows_pixels(choice.method) && t.depth != ColourDepth::none;
  return choice;
}

std::string default_background_code(std::uint32_t rgb) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\x1b]11;rgb:";
  for (const int shift : {16, 8, 0}) {
    if (shift != 16) out += '/';
    out += hex[rgb >> (shift + 4) & 0xF];
    out += hex[rgb >> shift & 0xF];
  }
  return out + "\x1b\\";
}

std::string tmux_passthrough(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  out.reserve(sequence.size() + sequence.size() / 64 + 16);
  for (const char c : sequence) {
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += "\x1b\\";
  return out;
}

bool answers_complete(std::string_view answers) { return !device_attributes(answers).empty(); }

bool answers_kitty(std::string_view answers) {
  const std::size_t at = answers.find("\x1b_Gi=31;");
  return at != std::string_view::npos && answers.substr(at + 8, 2) == "OK";
}

std::optional<CellPixels> answers_cell_pixels(std::string_view answers) {
  const std::size_t at = answers.find("\x1b[6;");
  if (at == std::string_view::npos) return std::nullopt;
  CellPixels cell;
  std::size_t i = at + 4;
  auto number = [&](int& n) {
    const std::size_t from = i;
    for (n = 0; i < answers.size() && answers[i] >= '0' && answers[i] <= '9' && n < 100000; ++i) n = n * 10 + (answers[i] - '0');
    return i > from;
  };
  if (!number(cell.height) || i >= answers.size() || answers[i++] != ';' || !number(cell.width) ||
      i >= answers.size() || answers[i] != 't' || cell.width <= 0 || cell.height <= 0)
    return std::nullopt;
  return cell;
}

bool answers_sixel(std::string_view answers) {
  std::string_view p = device_attributes(answers);
  while (!p.empty()) {
    const std::size_t semi = p.find(';');
    if (p.substr(0, semi) == "4") return true;
    if (semi == std::string_view::npos) break;
    p.remove_prefix(semi + 1);
  }
  return false;
}

LateAnswers::Held LateAnswers::judge() const {
  // ESC [ ? digits and semicolons c (the device attributes), ESC [ 6 ; digits ; digits t (the
  // cell size), or ESC _ G ... ESC backslash (the kitty answer).
  const std::size_t n = held_.size();
  if (n >= 2 && held_[1] != U'[' && held_[1] != U'_') return Held::done;
  if (n >= 2 && held_[1] == U'[') {
    if (n >= 3 && held_[2] != U'?' && held_[2] != U'6') return Held::done;
    const bool attributes = n >= 3 && held_[2] == U'?';
    for (std::size_t i = 3; i < n; ++i) {
      const char32_t c = held_[i];
      if (i == n - 1 && n > 4 && c == (attributes ? U'c' : U't')) return attributes ? Held::device_attributes : Held::answer;
      if (c != U';' && (c < U'0' || c > U'9')) return Held::done;
    }
    return n > 64 ? Held::done : Held::maybe;
  }
  if (n >= 2) {
    if (n >= 3 && held_[2] != U'G') return Held::done;
    if (n >= 5 && held_[n - 2] == U'\x1b' && held_[n - 1] == U'\\') return Held::answer;
    return n > 256 ? Held::done : Held::maybe;
  }
  return Held::maybe;
}

void LateAnswers::filter(std::vector<TerminalInput>& inputs, Clock::time_point now) {
  if (!expected_) return;
  std::vector<TerminalInput> out;
  auto give_back = [&] {
    for (const char32_t c : held_) out.push_back({TerminalInput::Kind::character, c, {}});
    held_.clear();
  };
  if (!held_.empty() && now - held_since_ > hold) give_back();
  for (TerminalInput& in : inputs) {
    if (!expected_ || in.kind != TerminalInput::Kind::character) {
      give_back();
      out.push_back(std::move(in));
      continue;
    }
    if (held_.empty() && in.character != U'\x1b') {
      out.push_back(std::move(in));
      continue;
    }
    if (held_.empty()) held_since_ = now;
    held_ += in.character;
    switch (judge()) {
      case Held::maybe:
        break;
      case Held::device_attributes:
        expected_ = false;  // the last answer: nothing more comes
        held_.clear();
        break;
      case Held::answer:
        held_.clear();
        break;
      case Held::done:
        // No answer: what was held goes back, and this character starts afresh if it is ESC.
        held_.pop_back();
        give_back();
        if (in.character == U'\x1b') {
          held_ = in.character;
          held_since_ = now;
        } else {
          out.push_back(std::move(in));
        }
        break;
    }
  }
  inputs = std::move(out);
}

}  // namespace vornake::host
