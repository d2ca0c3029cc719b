// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/peers/allegro4_peer.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace vornake::bench {
namespace {
BITMAP* bitmap = nullptr;
int origin_x = 0, origin_y = 0;
}  // namespace

bool allegro4_start() {
  if (bitmap) return true;
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return false;
  set_color_depth(8);
  bitmap = create_bitmap_ex(8, 640, 350);
  return bitmap != nullptr;
}

void allegro4_replay(const std::vector<DrawCall>& calls) {
  for (const DrawCall& c : calls) {
    const int x1 = c.x1 + origin_x, y1 = c.y1 + origin_y, x2 = c.x2 + origin_x, y2 = c.y2 + origin_y;
    switch (c.kind) {
      case DrawCall::clear: clear_to_color(bitmap, c.colour); break;
      case DrawCall::clip:
        set_clip_rect(bitmap, c.x1, c.y1, c.x2, c.y2);
        origin_x = c.x1;
        origin_y = c.y1;
        break;
      case DrawCall::line: line(bitmap, x1, y1, x2, y2, c.colour); break;
      case DrawCall::box: rect(bitmap, x1, y1, x2, y2, c.colour); break;
      case DrawCall::filled_box: rectfill(bitmap, x1, y1, x2, y2, c.colour); break;
    }
  }
}

int allegro4_pixel(int x, int y) { return getpixel(bitmap, x, y); }

}  // namespace vornake::bench
