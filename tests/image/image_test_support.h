// SPDX-License-Identifier: GPL-2.0-or-later
// Shared helpers of the image tests: images built from an attribute function and a background
// pattern on the planes.
#pragma once
#include <cstdint>
#include <functional>

#include "services/image/image.h"

namespace vornake::test {

using AttributeAt = std::function<int(int x, int y)>;

// An array of 32-bit elements just large enough for a w x h image (plus `spare` elements),
// holding the header and the four plane blocks of each row.
ArrayDescriptor make_image(int w, int h, const AttributeAt& attribute, int spare = 0);

// Paints every pixel of the current graphics mode with attribute `pattern(x, y)`.
void paint_screen(const AttributeAt& pattern);

}  // namespace vornake::test
