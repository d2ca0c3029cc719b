#include "hosts/browser/screen_text.h"

#include "hosts/common/cp437.h"
#include "services/platform/video_bios.h"

namespace vornake::host {

bool readable_cell_character(std::uint8_t ch) {
  if (ch <= 32 || ch == 127 || ch == 255 || ch == 254) return false;
  return ch < 176 || ch > 223;
}

std::string readable_screen_text() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  const std::uint8_t page = pc::video_visible_page();
  std::string out;
  for (int r = 0; r < g.rows; ++r) {
    std::string line;
    std::size_t kept = 0;  // the line's length up to its last readable character
    for (int c = 0; c < g.columns; ++c) {
      const auto ch = static_cast<std::uint8_t>(pc::video_read_char_at(page, r, c) & 0xFF);
      if (readable_cell_character(ch)) {
        line += utf8_encode(cp437_to_unicode(ch));
        kept = line.size();
      } else {
        line += ' ';
      }
    }
    if (kept == 0) continue;
    line.resize(kept);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vornake::host
