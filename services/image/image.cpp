// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/image/image.h"

#include <algorithm>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/frame/frame.h"
#include "services/platform/video_bios.h"

namespace vornake {

namespace {

// Graphics Controller function select for action codes 0 to 4 (write mode 0).
constexpr pc::EgaFunction function_for[5] = {pc::EgaFunction::xor_, pc::EgaFunction::or_, pc::EgaFunction::and_,
                                             pc::EgaFunction::replace, pc::EgaFunction::replace};

// Image planes in the order their blocks stand in each row of the buffer.
constexpr int block_plane[4] = {3, 2, 1, 0};

}  // namespace

ArrayDescriptor dimension_array(std::int16_t lower, std::int16_t upper, std::uint16_t element_size) {
  if (upper < lower || element_size == 0) raise_error(9);
  const std::uint32_t count = static_cast<std::uint32_t>(upper - lower + 1);
  if (count * element_size > max_array_bytes) raise_error(9);
  ArrayDescriptor a;
  a.has_storage = true;
  a.storage.assign(count * element_size, 0);
  a.dimensions = 1;
  a.count = count;
  a.element_size = element_size;
  a.bounds = {ArrayBounds{lower, upper}};
  return a;
}

std::span<std::uint8_t> array_element(ArrayDescriptor& array, std::int16_t i) {
  if (!array.has_storage || array.dimensions != 1 || array.bounds.empty()) raise_error(9);
  const ArrayBounds& b = array.bounds.front();
  if (i > b.upper || i < b.lower) raise_error(9);
  const std::uint32_t offset = static_cast<std::uint32_t>(i - b.lower) * array.element_size;
  if (offset > 0xFFFF) raise_error(9);
  // A descriptor whose storage is shorter than it claims is refused rather than overrun.
  if (offset + array.element_size > array.storage.size()) raise_error(9);
  return std::span<std::uint8_t>(array.storage).subspan(offset, array.element_size);
}

void store_int32(std::span<std::uint8_t> element, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (std::size_t t = 0; t < 4 && t < element.size(); ++t) element[t] = static_cast<std::uint8_t>(u >> (8 * t));
}

std::int32_t load_int32(std::span<const std::uint8_t> element) {
  std::uint32_t u = 0;
  for (std::size_t t = 0; t < 4 && t < element.size(); ++t) u |= static_cast<std::uint32_t>(element[t]) << (8 * t);
  return static_cast<std::int32_t>(u);
}

void put_image(float x, float y, const ArrayDescriptor& buffer, std::int16_t action) {
  if (!display.current.graphics) raise_error(5);
  const bool relative = (action & put_relative) != 0;
  const int code = action & 0x7F;

  // The point becomes the last point; a coordinate beyond 16 bits leaves error 6 pending, and
  // the raise below then reports that 6 instead of its own 5.
  const MappedPoint p = map_point(x, y, relative);
  if (!p.inside) raise_error(5);
  if (!buffer.has_storage || buffer.count == 0) raise_error(5);
  if (code > 4 || (action & ~0xFF) != 0) raise_error(5);

  // The bytes the array really holds. A header that asks for more than that is refused; the
  // image is never read beyond the end of its array.
  const std::size_t held = std::min<std::size_t>(buffer.storage.size(),
                                                 static_cast<std::size_t>(buffer.count) * buffer.element_size);
  if (held < image_header_bytes) raise_error(5);
  const std::uint8_t* bytes = buffer.storage.data();
  const int w = bytes[0] | bytes[1] << 8;
  const int h = bytes[2] | bytes[3] << 8;
  const int x0 = p.x, y0 = p.y;
  if (w == 0 || h == 0) return;  // an empty image covers no pixel
  if (x0 + w - 1 > viewport.right || y0 + h - 1 > viewport.bottom) raise_error(5);
  if (image_bytes(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)) > held) raise_error(5);

  // Each plane block is shifted right by x0 mod 8 into the screen bytes it touches. The first
  // and last screen byte are written through the bit mask only in the image's own bits.
  const int block = (w + 7) / 8;
  const int shift = x0 & 7;
  const int touched = (shift + w + 7) / 8;
  const std::uint8_t first_mask = static_cast<std::uint8_t>(0xFF >> shift);
  const std::uint8_t last_mask = static_cast<std::uint8_t>(0xFF << (7 - ((shift + w - 1) & 7)));
  const pc::EgaFunction function = function_for[code];
  const bool invert = code == static_cast<int>(PutAction::inverted_replace);
  const std::uint32_t bytes_per_row = static_cast<std::uint32_t>(display.current.width / 8);

  const std::uint8_t* row_data = bytes + image_header_bytes;
  for (int r = 0; r < h; ++r) {
    const std::uint32_t row_offset = static_cast<std::uint32_t>(y0 + r) * bytes_per_row + static_cast<std::uint32_t>(x0 >> 3);
    for (int k = 0; k < 4; ++k, row_data += block) {
      const std::uint8_t map_mask = static_cast<std::uint8_t>(1 << block_plane[k]);
      unsigned carry = 0;  // bits of the previous image byte that spill into this screen byte
      for (int j = 0; j < touched; ++j) {
        const unsigned next = j < block ? row_data[j] : 0u;
        std::uint8_t data = static_cast<std::uint8_t>((carry << (8 - shift)) | (next >> shift));
        carry = next;
        if (invert) data = static_cast<std::uint8_t>(~data);
        std::uint8_t mask = 0xFF;
        if (j == 0) mask &= first_mask;
        if (j == touched - 1) mask &= last_mask;
        pc::ega_write(row_offset + static_cast<std::uint32_t>(j), data, map_mask, mask, function);
      }
    }
  }
  // The write goes through the controller in write mode 0 with function select, bit mask and
  // map mask given per write, so it is left with function 00h, bit mask FFh and all planes on.
}

}  // namespace vornake
