// SPDX-License-Identifier: GPL-2.0-or-later
#include "icon.h"

#include <stdexcept>
#include <string>

namespace titel {

RgbImage icon_of(const RgbImage& picture, const IconRegion& region, int size) {
  if (size < 1 || size > 4096) throw std::invalid_argument("an icon is 1 to 4096 pixels wide, not " + std::to_string(size));
  if (region.side < 1 || region.x < 0 || region.y < 0 || region.x + region.side > picture.width ||
      region.y + region.side > picture.height)
    throw std::invalid_argument("the icon's square is not inside the " + std::to_string(picture.width) + "x" +
                                std::to_string(picture.height) + " picture");
  RgbImage icon{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size))};
  for (int row = 0; row < size; ++row) {
    const int y = region.y + (2 * row + 1) * region.side / (2 * size);
    for (int column = 0; column < size; ++column) {
      const int x = region.x + (2 * column + 1) * region.side / (2 * size);
      icon.pixels[static_cast<std::size_t>(row * size + column)] =
          picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
    }
  }
  return icon;
}

}  // namespace titel
