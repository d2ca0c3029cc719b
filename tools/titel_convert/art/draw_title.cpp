// SPDX-License-Identifier: GPL-2.0-or-later
// titel_art: draws the VORNAKE title picture, 320x200 in the 16 attributes of the 320x200 mode,
// and writes it as a PNG in the colours the mode shows right after the picture is put.
//
//   titel_art tools/titel_convert/art/titel.png
//   titel_convert to-dat tools/titel_convert/art/titel.png disk/Titel.dat
//
// Attribute 0 is the sky behind everything: it is the colour that flashes light grey while
// the title waits for a key. Attribute 6 (brown) is the depth of the big letters; from the
// first flash on it shows light red, so the letters seem to light up.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "png_file.h"
#include "titel_format.h"

namespace {

enum Attribute : std::uint8_t {
  black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, light_grey = 7,
  dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11, light_red = 12,
  light_magenta = 13, yellow = 14, white = 15,
};

constexpr int W = titel::width, H = titel::height;

struct Canvas {
  titel::Attributes pixels = titel::Attributes(static_cast<std::size_t>(W * H), black);
  void set(int x, int y, std::uint8_t a) {
    if (x >= 0 && x < W && y >= 0 && y < H) pixels[static_cast<std::size_t>(y * W + x)] = a;
  }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * W + x)]; }
  void rect(int x0, int y0, int x1, int y1, std::uint8_t a) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, a);
  }
  void frame(int inset, std::uint8_t a) {
    rect(inset, inset, W - 1 - inset, inset, a);
    rect(inset, H - 1 - inset, W - 1 - inset, H - 1 - inset, a);
    rect(inset, inset, inset, H - 1 - inset, a);
    rect(W - 1 - inset, inset, W - 1 - inset, H - 1 - inset, a);
  }
};

// A 5x7 letter: seven rows of five cells, '#' set.
struct Glyph {
  char c;
  const char* rows[7];
};

constexpr Glyph font[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph& glyph(char c) {
  for (const Glyph& g : font)
    if (g.c == c) return g;
  return font[sizeof font / sizeof font[0] - 1];
}

bool cell(char c, int col, int row) {
  if (col < 0 || col > 4 || row < 0 || row > 6) return false;
  return glyph(c).rows[row][col] == '#';
}

// Small text: one pixel per cell, one blank column between letters.
void small_text(Canvas& cv, std::string_view text, int y, std::uint8_t a) {
  const int width = static_cast<int>(text.size()) * 6 - 1;
  int x = (W - width) / 2;
  for (const char c : text) {
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (cell(c, col, row)) cv.set(x + col, y + row, a);
    x += 6;
  }
}

// The big title: every cell of a letter is a 7x7 segment of a snake's body, light green with
// a dark green lower and right edge and a yellow glint; behind each letter lies a brown depth.
void title_letters(Canvas& cv, std::string_view text, int y0) {
  constexpr int scale = 7, gap = 6, depth = 4;
  const int letter_w = 5 * scale;
  const int total = static_cast<int>(text.size()) * letter_w + (static_cast<int>(text.size()) - 1) * gap;
  const int x0 = (W - total) / 2;
  auto each_cell = [&](auto draw) {
    for (std::size_t i = 0; i < text.size(); ++i)
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (cell(text[i], col, row))
            draw(text[i], col, row, x0 + static_cast<int>(i) * (letter_w + gap) + col * scale, y0 + row * scale);
  };
  // Depth: the letter shape pushed down and to the right, one step at a time.
  each_cell([&](char, int, int, int x, int y) {
    for (int d = 1; d <= depth; ++d) cv.rect(x + d, y + d, x + d + scale - 1, y + d + scale - 1, brown);
  });
  // Segments: each cell a bevelled block, dark green along its lower and right edge.
  each_cell([&](char, int, int, int x, int y) {
    cv.rect(x, y, x + scale - 1, y + scale - 1, green);
    cv.rect(x, y, x + scale - 2, y + scale - 2, light_green);
    cv.rect(x + 1, y + 1, x + 2, y + 1, yellow);
    cv.set(x + 1, y + 2, yellow);
  });
  // Rims: the top and left outer edge of each letter catch the light.
  each_cell([&](char c, int col, int row, int x, int y) {
    if (!cell(c, col, row - 1)) cv.rect(x, y, x + scale - 1, y, yellow);
    if (!cell(c, col - 1, row)) cv.rect(x, y, x, y + scale - 1, yellow);
  });
}

// A fixed scatter of stars in the sky.
void stars(Canvas& cv) {
  std::uint32_t state = 0x5EED1u;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int i = 0; i < 90; ++i) {
    const int x = 8 + static_cast<int>(next() % (W - 16));
    const int y = 8 + static_cast<int>(next() % 110);
    const unsigned kind = next() % 10;
    cv.set(x, y, kind < 6 ? dark_grey : kind < 9 ? light_grey : white);
    if (kind == 9) {
      cv.set(x - 1, y, dark_grey);
      cv.set(x + 1, y, dark_grey);
      cv.set(x, y - 1, dark_grey);
      cv.set(x, y + 1, dark_grey);
    }
  }
}

// The playfield: a grid of dots under the snake, as the board of the game.
void playfield(Canvas& cv) {
  for (int y = 124; y <= 188; y += 8)
    for (int x = 12; x <= 308; x += 8) cv.set(x, y, y % 16 == 4 ? blue : dark_grey);
}

struct PathPoint {
  double x, y, s;  // position and arc length from the tail
};

// The snake: a tube along a winding path from the tail (left) to the neck, thickening towards
// the head, with yellow diamonds along its back and a darker belly side.
void snake(Canvas& cv, double& head_x, double& head_y, double& head_angle) {
  std::vector<PathPoint> path;
  double s = 0;
  for (double x = 26; x <= 238; x += 0.25) {
    const double y = 150 + 15 * std::sin((x - 26) / 27.0) * (0.55 + 0.45 * (x - 26) / 212.0);
    if (!path.empty()) s += std::hypot(x - path.back().x, y - path.back().y);
    path.push_back({x, y, s});
  }
  const double length = s;
  auto radius = [&](double at) { return 1.5 + 7.5 * std::min(1.0, at / (0.45 * length)); };
  for (int py = 110; py < H; ++py)
    for (int px = 0; px < W; ++px) {
      double best = 1e9;
      const PathPoint* nearest = nullptr;
      for (const PathPoint& p : path) {
        const double d = (px - p.x) * (px - p.x) + (py - p.y) * (py - p.y);
        if (d < best) best = d, nearest = &p;
      }
      const double r = radius(nearest->s);
      const double d = std::sqrt(best);
      if (d > r) continue;
      const bool tail_end = nearest == &path.front() && px < nearest->x;
      if (tail_end && d > 1.0) continue;
      const double across = py - nearest->y;  // >0 below the spine
      std::uint8_t a = light_green;
      if (d > r - 1.0) a = green;
      else if (across > 0.35 * r) a = green;
      else if (across < -0.55 * r) a = yellow;
      // Diamonds on the back every 13 pixels of length.
      const double phase = std::fmod(nearest->s, 13.0) - 6.5;
      if (r > 4 && std::abs(phase) + std::abs(across + 0.1 * r) * 1.4 < 0.45 * r) a = yellow;
      if (r > 4 && std::abs(phase) + std::abs(across + 0.1 * r) * 1.4 < 0.2 * r) a = brown;
      cv.set(px, py, a);
    }
  const PathPoint& end = path.back();
  const PathPoint& before = path[path.size() - 9];
  head_angle = std::atan2(end.y - before.y, end.x - before.x);
  head_x = end.x + 8 * std::cos(head_angle);
  head_y = end.y + 8 * std::sin(head_angle);
}

// The head: an ellipse along the neck's direction, an eye, a nostril and a forked tongue.
void head(Canvas& cv, double hx, double hy, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  constexpr double rx = 15, ry = 10.5;
  // The tongue first, so the head covers its root.
  for (int i = 0; i <= 12; ++i) {
    const double u = 12 + i, v = 2.5;
    cv.set(static_cast<int>(std::lround(hx + u * c - v * s)), static_cast<int>(std::lround(hy + u * s + v * c)), light_red);
  }
  for (int i = 1; i <= 4; ++i) {
    const double u = 24 + i;
    for (const double v : {2.5 - i * 0.9, 2.5 + i * 0.9})
      cv.set(static_cast<int>(std::lround(hx + u * c - v * s)), static_cast<int>(std::lround(hy + u * s + v * c)), light_red);
  }
  for (int py = static_cast<int>(hy - 20); py <= static_cast<int>(hy + 20); ++py)
    for (int px = static_cast<int>(hx - 20); px <= static_cast<int>(hx + 20); ++px) {
      const double dx = px - hx, dy = py - hy;
      const double u = dx * c + dy * s, v = -dx * s + dy * c;  // along and across the head
      // Wider at the back of the head, narrowing to the snout.
      const double half = ry * std::sqrt(std::max(0.0, 1 - (u / rx) * (u / rx))) * (u > 0 ? 1 - 0.25 * u / rx : 1);
      if (std::abs(u) > rx || std::abs(v) > half) continue;
      std::uint8_t a = light_green;
      if (std::abs(v) > half - 1.2 || std::abs(u) > rx - 1.0) a = green;
      else if (v > 0.35 * half) a = green;
      else if (v < -0.6 * half) a = yellow;
      cv.set(px, py, a);
    }
  // Eye: white with a dark pupil looking ahead; a nostril near the snout.
  const double ex = hx + 3 * c + 4.5 * s, ey = hy + 3 * s - 4.5 * c;
  for (int py = -3; py <= 3; ++py)
    for (int px = -3; px <= 3; ++px)
      if (px * px + py * py <= 8) cv.set(static_cast<int>(std::lround(ex)) + px, static_cast<int>(std::lround(ey)) + py, white);
  cv.rect(static_cast<int>(std::lround(ex + 1 * c)), static_cast<int>(std::lround(ey)) - 1,
          static_cast<int>(std::lround(ex + 1 * c)) + 1, static_cast<int>(std::lround(ey)) + 1, blue);
  cv.set(static_cast<int>(std::lround(hx + 11 * c + 2.5 * s)), static_cast<int>(std::lround(hy + 11 * s - 2.5 * c)), green);
}

// The apple the snake is after.
void apple(Canvas& cv, int cx, int cy) {
  for (int y = -11; y <= 11; ++y)
    for (int x = -12; x <= 12; ++x) {
      // Two overlapping discs give the apple its dent at the top.
      const double l = std::hypot(x + 4.5, y * 1.1), r = std::hypot(x - 4.5, y * 1.1);
      if (std::min(l, r) > 7.8 && std::hypot(x, y) > 10.5) continue;
      if (y < -7 && std::abs(x) < 2) continue;
      std::uint8_t a = light_red;
      if (x + y > 8) a = red;
      if (std::hypot(x + 5, y + 4) < 2.2) a = white;
      cv.set(cx + x, cy + y, a);
    }
  cv.rect(cx, cy - 13, cx + 1, cy - 8, brown);  // stem
  // The leaf: a pointed oval leaning up and to the right from the stem.
  for (int y = -5; y <= 2; ++y)
    for (int x = 0; x <= 9; ++x) {
      const double u = (x - 4.5) / 5.0, v = (y + 1.5 - (x - 4.5) * -0.35) / 2.2;
      if (u * u + v * v <= 1.0) cv.set(cx + 2 + x, cy - 12 + y, v > 0.3 ? green : light_green);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: titel_art PICTURE.png\n  draws the VORNAKE title picture (320x200, 16 colours)\n";
    return 2;
  }
  Canvas cv;
  stars(cv);
  playfield(cv);
  cv.frame(2, blue);
  cv.frame(4, light_blue);
  title_letters(cv, "VORNAKE", 22);
  small_text(cv, "DALVORIEN - SOFTWARE", 86, light_cyan);
  double hx = 0, hy = 0, angle = 0;
  snake(cv, hx, hy, angle);
  head(cv, hx, hy, angle);
  apple(cv, 291, 152);

  const auto colours = titel::colours_after_put();
  titel::RgbImage out{W, H, std::vector<std::uint32_t>(cv.pixels.size())};
  for (std::size_t i = 0; i < cv.pixels.size(); ++i) out.pixels[i] = colours[cv.pixels[i]];
  try {
    titel::write_png(argv[1], out);
  } catch (const std::exception& e) {
    std::cerr << "titel_art: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
