// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/browser/screen_text.h"

#include <algorithm>
#include <vector>

#include "hosts/common/cp437.h"
#include "hosts/common/written_text.h"
#include "services/platform/video_bios.h"

namespace vornake::host {

bool readable_cell_character(std::uint8_t ch) {
  if (ch <= 32 || ch == 127 || ch == 255 || ch == 254) return false;
  return ch < 176 || ch > 223;
}

namespace {

// A rule drawn with characters (a row of underscores, tildes or triple bars under a heading)
// reads as the same sign said again and again: four or more of one sign that is not a letter
// or a digit are blanks.
constexpr int shortest_rule = 4;
bool letter_or_digit(std::uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') || (ch >= 128 && ch <= 165);
}
void blank_rules(std::vector<std::uint8_t>& cells) {
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t end = i + 1;
    while (end < cells.size() && cells[end] == cells[i]) ++end;
    if (end - i >= shortest_rule && !letter_or_digit(cells[i]))
      std::fill(cells.begin() + static_cast<std::ptrdiff_t>(i), cells.begin() + static_cast<std::ptrdiff_t>(end), ' ');
    i = end;
  }
}

}  // namespace

std::string readable_screen_text() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  std::string out;
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(g.columns));
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      // Only what the program wrote: on a graphics screen a fill or a border that happens to
      // match a glyph is no text.
      const std::uint8_t ch = written_character(r, c);
      cells[static_cast<std::size_t>(c)] = readable_cell_character(ch) ? ch : ' ';
    }
    blank_rules(cells);
    std::string line;
    std::size_t kept = 0;  // the line's length up to its last readable character
    for (std::uint8_t ch : cells) {
      if (ch == ' ') {
        line += ' ';
        continue;
      }
      line += utf8_encode(cp437_to_unicode(ch));
      kept = line.size();
    }
    if (kept == 0) continue;
    line.resize(kept);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vornake::host
