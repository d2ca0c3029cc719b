// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop icon made from the title picture: a square part of it, scaled with nearest
// neighbour so the pixels stay sharp, as on the screen.
#pragma once
#include "png_file.h"

namespace titel {

// The part of the picture the icon shows: the snake's head and the apple, 64x64 pixels, so
// that 16, 32, 64, 128 and 256 are whole steps of it.
struct IconRegion {
  int x = 240;
  int y = 124;
  int side = 64;
};

// `size` x `size` pixels of `region` of `picture`; each takes the pixel under its centre.
// Throws std::invalid_argument when the region is not inside the picture or size < 1.
RgbImage icon_of(const RgbImage& picture, const IconRegion& region, int size);

}  // namespace titel
