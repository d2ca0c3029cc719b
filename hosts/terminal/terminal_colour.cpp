// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_colour.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace vornake::host {
namespace {

int channel(std::uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

int distance(std::uint32_t a, std::uint32_t b) {
  const int dr = channel(a, 16) - channel(b, 16), dg = channel(a, 8) - channel(b, 8), db = channel(a, 0) - channel(b, 0);
  return dr * dr + dg * dg + db * db;
}

constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};

int nearest_cube_level(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(cube_levels[i] - v) < std::abs(cube_levels[best] - v)) best = i;
  return best;
}

std::uint32_t rgb_of(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

}  // namespace

ColourDepth choose_colour_depth(std::string_view colorterm, bool terminfo_rgb, int terminfo_colours) {
  if (colorterm == "truecolor" || colorterm == "24bit" || terminfo_rgb || terminfo_colours >= (1 << 24))
    return ColourDepth::direct;
  if (terminfo_colours >= 256) return ColourDepth::palette_256;
  if (terminfo_colours >= 8) return ColourDepth::palette_16;
  return ColourDepth::none;
}

std::uint8_t nearest_256(std::uint32_t rgb) {
  // The cube point nearest channel by channel is the nearest cube point overall.
  const int r = nearest_cube_level(channel(rgb, 16)), g = nearest_cube_level(channel(rgb, 8)),
            b = nearest_cube_level(channel(rgb, 0));
  int best = 16 + 36 * r + 6 * g + b;
  int best_distance = distance(rgb, rgb_of(cube_levels[r], cube_levels[g], cube_levels[b]));
  for (int i = 0; i < 24; ++i) {
    const int level = 8 + 10 * i;
    const int d = distance(rgb, rgb_of(level, level, level));
    if (d < best_distance) best = 232 + i, best_distance = d;
  }
  return static_cast<std::uint8_t>(best);
}

std::uint8_t nearest_16(std::uint32_t rgb) {
  static constexpr std::array<std::uint32_t, 16> ansi = {
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
      0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  int best = 0, best_distance = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int d = distance(rgb, ansi[static_cast<std::size_t>(i)]);
    if (d < best_distance) best = i, best_distance = d;
  }
  return static_cast<std::uint8_t>(best);
}

int brightness(std::uint32_t rgb) {
  return (channel(rgb, 16) * 299 + channel(rgb, 8) * 587 + channel(rgb, 0) * 114) / 1000;
}

}  // namespace vornake::host
