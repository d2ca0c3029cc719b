// SPDX-License-Identifier: GPL-2.0-or-later
#include "titel_format.h"

#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"

namespace titel {

std::array<std::uint32_t, 16> colours_after_put() {
  const auto registers = vornake::pc::bios_default_palette(0x0D);
  std::array<std::uint32_t, 16> rgb{};
  for (int a = 0; a < 16; ++a) rgb[a] = vornake::pc::ega_colour_rgb(registers[a], true);
  return rgb;
}

std::uint8_t nearest_attribute(std::uint32_t rgb, const std::array<std::uint32_t, 16>& colours) {
  auto channel = [](std::uint32_t c, int shift) { return static_cast<long>(c >> shift & 0xFF); };
  long best_distance = -1;
  std::uint8_t best = 0;
  for (int a = 0; a < 16; ++a) {
    const long dr = channel(rgb, 16) - channel(colours[a], 16);
    const long dg = channel(rgb, 8) - channel(colours[a], 8);
    const long db = channel(rgb, 0) - channel(colours[a], 0);
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = static_cast<std::uint8_t>(a);
    }
  }
  return best;
}

std::vector<std::int32_t> encode(const Attributes& pixels) {
  std::vector<std::int32_t> values{full_screen_header};
  values.reserve(number_count);
  // Element n (1..8000), m = n - 1: row m / 40, plane 3 - (m % 40) / 10, 32 pixels from
  // column 32 * (m % 10). Byte t holds columns +8t..+8t+7, bit 7 the leftmost.
  for (int m = 0; m < number_count - 1; ++m) {
    const int row = m / 40, plane = 3 - (m % 40) / 10, column = 32 * (m % 10);
    std::uint32_t v = 0;
    for (int t = 0; t < 4; ++t)
      for (int s = 0; s < 8; ++s) {
        const int x = column + 8 * t + 7 - s;
        if (pixels[static_cast<std::size_t>(row * width + x)] >> plane & 1) v |= 1u << (8 * t + s);
      }
    values.push_back(static_cast<std::int32_t>(v));
  }
  return values;
}

std::string format_numbers(const std::vector<std::int32_t>& values) {
  std::string text;
  for (const std::int32_t v : values) {
    text += std::to_string(v);
    text += "\r\n";
  }
  return text;
}

}  // namespace titel
