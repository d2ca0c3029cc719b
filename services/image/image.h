// SPDX-License-Identifier: GPL-2.0-or-later
// Numeric arrays and images kept in them: locating one element by its subscript, and putting
// an image held in an array's bytes onto the planes of the graphics screen.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vornake {

struct ArrayBounds {
  std::int16_t lower = 0;
  std::int16_t upper = 0;
};

// One array: its storage block (none for an array that has no storage) and its descriptor.
// The storage holds the elements one after another, each least significant byte first.
struct ArrayDescriptor {
  bool has_storage = false;
  std::vector<std::uint8_t> storage;  // count * element_size bytes, at most 65535
  std::uint8_t dimensions = 1;
  std::uint32_t count = 0;
  std::uint16_t element_size = 4;
  std::vector<ArrayBounds> bounds;  // one pair per dimension
};

// The largest storage block one array may have.
inline constexpr std::uint32_t max_array_bytes = 65535;

// A one-dimensional array with subscripts lower..upper, zero-filled. Error 9 when the bounds
// are reversed or the storage would exceed 65535 bytes.
ArrayDescriptor dimension_array(std::int16_t lower, std::int16_t upper, std::uint16_t element_size);

// The bytes of element `i`. Error 9 for an array without storage, a subscript outside the
// bounds, or a byte offset that does not fit 16 bits.
std::span<std::uint8_t> array_element(ArrayDescriptor& array, std::int16_t i);

// A signed 32-bit value into an element's four bytes, and back (least significant byte first).
void store_int32(std::span<std::uint8_t> element, std::int32_t value);
std::int32_t load_int32(std::span<const std::uint8_t> element);

// How put_image combines each image bit with the screen bit under it.
enum class PutAction : std::uint8_t {
  xor_ = 0,
  or_ = 1,
  and_ = 2,
  replace = 3,
  inverted_replace = 4,  // NOT image: attribute a becomes 15 - a
};
// Added to the action code: (x, y) count from the last point.
inline constexpr std::int16_t put_relative = 0x80;

// Bytes of the image header (width and height, 16 bits each, low byte first) and of a whole
// image of w x h pixels: the header and h rows of four plane blocks of ceil(w / 8) bytes.
inline constexpr std::uint32_t image_header_bytes = 4;
inline constexpr std::uint32_t image_bytes(std::uint32_t w, std::uint32_t h) {
  return image_header_bytes + 4 * h * ((w + 7) / 8);
}

// Puts the image held in `buffer` with its top-left pixel at (x, y) of the viewport, whole or
// not at all. `action` is a PutAction code, plus put_relative for a point relative to the last
// point; the rounded point becomes the last point. Error 5 in a text mode, for a corner outside
// the viewport, an array without elements, an action code above 4, or a header that asks for
// more bytes than the array holds; a point that does not fit 16 bits gives error 6 instead.
void put_image(float x, float y, const ArrayDescriptor& buffer, std::int16_t action);
inline void put_image(float x, float y, const ArrayDescriptor& buffer, PutAction action) {
  put_image(x, y, buffer, static_cast<std::int16_t>(action));
}

}  // namespace vornake
