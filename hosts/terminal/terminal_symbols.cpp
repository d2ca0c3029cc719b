// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_symbols.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "hosts/terminal/terminal_blocks.h"

namespace vornake::host {
namespace {

// The colours of some pixels and how many of each; a part of a cell holds a handful (16 at
// most in the EGA modes), more are not counted.
struct ColourCount {
  std::array<std::uint32_t, 16> colour{};
  std::array<int, 16> count{};
  std::size_t distinct = 0;

  void add(std::uint32_t p, int n = 1) {
    std::size_t i = 0;
    while (i < distinct && colour[i] != p) ++i;
    if (i == distinct) {
      if (distinct == colour.size()) return;
      colour[distinct++] = p;
    }
    count[i] += n;
  }
  // The commonest colour other than `background` (the first found of equal counts), else
  // `background`.
  std::uint32_t shown(std::uint32_t background) const {
    std::size_t best = distinct;
    for (std::size_t i = 0; i < distinct; ++i)
      if (colour[i] != background && (best == distinct || count[i] > count[best])) best = i;
    return best == distinct ? background : colour[best];
  }
  int total() const {
    int n = 0;
    for (std::size_t i = 0; i < distinct; ++i) n += count[i];
    return n;
  }
};

int distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (const int shift : {16, 8, 0}) {
    const int v = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    d += v * v;
  }
  return d;
}

// A cell in two colours over `parts` parts: which parts show the first, the second, and how
// many of the cell's pixels that leaves in another colour.
struct Fit {
  std::uint32_t first = 0, second = 0;
  unsigned first_parts = 0;  // bit k: part k shows `first`
  int wrong = 0;
};

template <std::size_t parts>
Fit fit_parts(const std::array<ColourCount, parts>& part, std::uint32_t background) {
  std::array<std::uint32_t, parts> shown{};
  ColourCount uses;  // how many parts show each colour
  for (std::size_t k = 0; k < parts; ++k) {
    shown[k] = part[k].shown(background);
    uses.add(shown[k], 1);
  }
  // The two colours of the most parts (of equal counts, the first found).
  std::size_t a = 0, b = uses.distinct;
  for (std::size_t i = 1; i < uses.distinct; ++i)
    if (uses.count[i] > uses.count[a]) a = i;
  for (std::size_t i = 0; i < uses.distinct; ++i)
    if (i != a && (b == uses.distinct || uses.count[i] > uses.count[b])) b = i;
  Fit fit;
  fit.first = uses.colour[a];
  fit.second = b == uses.distinct ? fit.first : uses.colour[b];
  for (std::size_t k = 0; k < parts; ++k) {
    const std::uint32_t s = shown[k] == fit.first || shown[k] == fit.second ? shown[k]
                            : distance(shown[k], fit.first) <= distance(shown[k], fit.second) ? fit.first
                                                                                              : fit.second;
    if (s == fit.first) fit.first_parts |= 1u << k;
    for (std::size_t i = 0; i < part[k].distinct; ++i)
      if (part[k].colour[i] != s) fit.wrong += part[k].count[i];
  }
  return fit;
}

// Where each pixel's centre falls along one axis: its cell and its part of `parts` parts.
void split(int pixels, int cells, int parts, std::vector<int>& first, std::vector<std::uint8_t>& part) {
  first.assign(static_cast<std::size_t>(cells) + 1, pixels);
  part.resize(static_cast<std::size_t>(pixels));
  for (int i = pixels - 1; i >= 0; --i) {
    const auto at = static_cast<int>((2LL * i + 1) * cells * parts / (2LL * pixels));
    first[static_cast<std::size_t>(at / parts)] = i;
    part[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at % parts);
  }
  for (int n = cells - 1; n >= 0; --n)
    first[static_cast<std::size_t>(n)] = std::min(first[static_cast<std::size_t>(n)], first[static_cast<std::size_t>(n) + 1]);
}

// The 2x6 block parts of a sextant's (2x3) or a quadrant's (2x2) parts.
BlockMask block_parts(unsigned parts, int part_rows) {
  BlockMask mask = 0;
  for (int k = 0; k < 2 * part_rows; ++k)
    if (parts >> k & 1)
      for (int r = k / 2 * 6 / part_rows; r < (k / 2 + 1) * 6 / part_rows; ++r)
        mask = static_cast<BlockMask>(mask | 1u << (r * 2 + k % 2));
  return mask;
}

}  // namespace

void compose_symbols(const pc::RgbFrame& frame, std::uint32_t background, Cells& out, int top, int left, int columns,
                     int rows) {
  if (columns <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) return;
  std::vector<int> first_x, first_y;
  std::vector<std::uint8_t> part_x, part_y;
  split(frame.width, columns, 2, first_x, part_x);
  split(frame.height, rows, 6, first_y, part_y);
  for (int row = 0; row < rows && top + row < out.rows; ++row) {
    for (int col = 0; col < columns && left + col < out.columns; ++col) {
      std::array<ColourCount, 6> sextant{};
      std::array<ColourCount, 4> quadrant{};
      for (int y = first_y[static_cast<std::size_t>(row)]; y < first_y[static_cast<std::size_t>(row) + 1]; ++y) {
        const std::uint32_t* line = frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        const int sixth = part_y[static_cast<std::size_t>(y)];
        for (int x = first_x[static_cast<std::size_t>(col)]; x < first_x[static_cast<std::size_t>(col) + 1]; ++x) {
          const int half = part_x[static_cast<std::size_t>(x)];
          sextant[static_cast<std::size_t>(sixth / 2 * 2 + half)].add(line[x]);
          quadrant[static_cast<std::size_t>(sixth / 3 * 2 + half)].add(line[x]);
        }
      }
      const Fit by_sextants = fit_parts(sextant, background), by_quadrants = fit_parts(quadrant, background);
      const bool quadrants = by_quadrants.wrong < by_sextants.wrong;
      const Fit& fit = quadrants ? by_quadrants : by_sextants;
      Cell& cell = out.at(top + row, left + col);
      cell.blink = false;
      cell.any_form = true;
      BlockMask mask = block_parts(fit.first_parts, quadrants ? 2 : 3);
      std::uint32_t fg = fit.first, bg = fit.second;
      if (fg != bg && !(mask & 1)) {
        // The form that fills the upper left part, so one picture always gives one cell.
        mask = static_cast<BlockMask>(~mask & block_all);
        std::swap(fg, bg);
      }
      if (fg == bg || mask == block_all) {
        cell.glyph = upper_half_block;  // one colour: a blank or a full block when written
        cell.fg = cell.bg = fg;
      } else {
        cell.glyph = block_glyph(mask);
        cell.fg = fg;
        cell.bg = bg;
      }
    }
  }
}

}  // namespace vornake::host
