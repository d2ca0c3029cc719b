// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/written_text.h"

#include "hosts/common/cp437.h"
#include "services/platform/video_bios.h"

namespace vornake::host {

std::uint8_t written_character(int row, int column) {
  return pc::video_written_char_at(pc::video_visible_page(), row, column);
}

std::string written_text_row(int row) {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  std::string out;
  std::size_t kept = 0;  // the length up to the last character that is not a blank
  for (int column = 0; column < g.columns; ++column) {
    const std::uint8_t ch = written_character(row, column);
    const bool blank = ch == 0 || ch == ' ' || ch == 0xFF;
    out += blank ? std::string(" ") : utf8_encode(cp437_to_unicode(ch));
    if (!blank) kept = out.size();
  }
  out.resize(kept);
  return out;
}

}  // namespace vornake::host
