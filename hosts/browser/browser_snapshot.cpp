// SPDX-License-Identifier: GPL-2.0-or-later
// Snapshots of the key script in the page: snap:NAME.png hands the screen as shown to the
// page, which draws it and keeps what its canvas then holds under NAME; snap:NAME.txt hands
// over the text grid. There are no files to write in a browser.
#include "hosts/common/snapshot.h"

#include <stdexcept>

#include "hosts/browser/page_bridge.h"
#include "hosts/common/cp437.h"
#include "hosts/common/flash_filter.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::host {

void write_png(const std::string& path, const pc::RgbFrame&) {
  throw std::runtime_error("cannot write " + path + ": the page has no files");
}

std::string text_grid_utf8() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  std::string out;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      // What the video BIOS reads back at the cell (in graphics modes the glyph its pixels show).
      const auto ch = static_cast<std::uint8_t>(pc::video_read_char_at(pc::video_visible_page(), r, c) & 0xFF);
      out += utf8_encode(cp437_to_unicode(ch));
    }
    out += '\n';
  }
  return out;
}

void write_snapshot(const std::string& path, FlashFilter* filter) {
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
    vornake_page_snapshot(path.c_str(), nullptr, 0, 0, text_grid_utf8().c_str());
    return;
  }
  pc::RgbFrame frame;
  if (filter)
    render_visible_screen_through(*filter, frame);
  else
    pc::render_visible_screen(frame);
  vornake_page_snapshot(path.c_str(), frame.pixels.data(), frame.width, frame.height, nullptr);
}

}  // namespace vornake::host
