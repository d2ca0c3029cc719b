// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/image/image_test_support.h"

#include "services/display/display.h"
#include "services/platform/video_bios.h"

namespace vornake::test {

ArrayDescriptor make_image(int w, int h, const AttributeAt& attribute, int spare) {
  const auto bytes = image_bytes(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  const int elements = static_cast<int>((bytes + 3) / 4) + spare;
  ArrayDescriptor a = dimension_array(0, static_cast<std::int16_t>(elements - 1), 4);
  a.storage[0] = static_cast<std::uint8_t>(w);
  a.storage[1] = static_cast<std::uint8_t>(w >> 8);
  a.storage[2] = static_cast<std::uint8_t>(h);
  a.storage[3] = static_cast<std::uint8_t>(h >> 8);
  const int block = (w + 7) / 8;
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < 4; ++k) {
      const int plane = 3 - k;
      for (int x = 0; x < w; ++x)
        if (attribute(x, y) >> plane & 1)
          a.storage[4 + static_cast<std::size_t>((y * 4 + k) * block + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return a;
}

void paint_screen(const AttributeAt& pattern) {
  for (int y = 0; y < display.current.height; ++y)
    for (int x = 0; x < display.current.width; ++x) pc::plane_set_pixel(x, y, static_cast<std::uint8_t>(pattern(x, y) & 15));
}

}  // namespace vornake::test
