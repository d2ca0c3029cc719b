// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_blocks.h"

#include <array>

namespace vornake::host {
namespace {

constexpr char32_t first_sextant = U'\U0001FB00', last_sextant = U'\U0001FB3B';

// A sextant's six parts (1 2 / 3 4 / 5 6, bit 0 the upper left) as 2x6 parts.
constexpr BlockMask from_sextant_bits(unsigned bits) {
  BlockMask mask = 0;
  for (unsigned k = 0; k < 6; ++k)
    if (bits >> k & 1) {
      const unsigned row = k / 2 * 2, column = k % 2;
      mask = static_cast<BlockMask>(mask | 1u << (row * 2 + column) | 1u << ((row + 1) * 2 + column));
    }
  return mask;
}

constexpr BlockMask upper_left = 0x015, upper_right = 0x02A, lower_left = 0x540, lower_right = 0xA80;

struct Quadrant {
  char32_t glyph;
  BlockMask mask;
};
constexpr std::array<Quadrant, 10> quadrants = {{{U'\u2596', lower_left},
                                                 {U'\u2597', lower_right},
                                                 {U'\u2598', upper_left},
                                                 {U'\u2599', upper_left | lower_left | lower_right},
                                                 {U'\u259A', upper_left | lower_right},
                                                 {U'\u259B', upper_left | upper_right | lower_left},
                                                 {U'\u259C', upper_left | upper_right | lower_right},
                                                 {U'\u259D', upper_right},
                                                 {U'\u259E', upper_right | lower_left},
                                                 {U'\u259F', upper_right | lower_left | lower_right}}};

// Sextant code points skip the patterns that are older characters: the blank (0), the left
// and right halves (21, 42) and the full block (63).
constexpr unsigned sextant_bits(char32_t glyph) {
  unsigned bits = static_cast<unsigned>(glyph - first_sextant) + 1;
  if (bits >= 21) ++bits;
  if (bits >= 42) ++bits;
  return bits;
}

}  // namespace

BlockMask block_mask(char32_t glyph) {
  switch (glyph) {
    case U' ': return 0;
    case U'\u2588': return block_all;
    case U'\u2580': return upper_left | upper_right;
    case U'\u2584': return lower_left | lower_right;
    case U'\u258C': return upper_left | lower_left;
    case U'\u2590': return upper_right | lower_right;
    default: break;
  }
  if (glyph >= first_sextant && glyph <= last_sextant) return from_sextant_bits(sextant_bits(glyph));
  for (const Quadrant& q : quadrants)
    if (q.glyph == glyph) return q.mask;
  return not_a_block;
}

char32_t block_glyph(BlockMask mask) {
  static const std::array<char32_t, 4096> glyphs = [] {
    std::array<char32_t, 4096> table{};
    for (const char32_t g : {U' ', U'\u2588', U'\u2580', U'\u2584', U'\u258C', U'\u2590'}) table[block_mask(g)] = g;
    for (const Quadrant& q : quadrants) table[q.mask] = q.glyph;
    for (char32_t g = first_sextant; g <= last_sextant; ++g) table[block_mask(g)] = g;
    return table;
  }();
  return mask < glyphs.size() ? glyphs[mask] : 0;
}

}  // namespace vornake::host
