// SPDX-License-Identifier: GPL-2.0-or-later
// The title picture as the title program reads it from "Titel.dat": 8001 numbers, the header
// 320 + 65536 * 200 and then 8000 signed 32-bit values holding the plane bytes of 200 rows of
// four plane blocks (planes 3, 2, 1, 0), 40 bytes each, least significant byte first.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace titel {

inline constexpr int width = 320;
inline constexpr int height = 200;
inline constexpr int number_count = 8001;
inline constexpr std::int32_t full_screen_header = width + 65536 * height;  // 13107520

// One attribute (0-15) per pixel, row after row.
using Attributes = std::vector<std::uint8_t>;

// The 16 colours (0x00RRGGBB) the attributes show right after the picture is put: the BIOS
// default palette of the 320x200 mode under its 200-line colour reading.
std::array<std::uint32_t, 16> colours_after_put();
// The attribute whose colour is nearest (squared distance in RGB; the lower one on a tie).
std::uint8_t nearest_attribute(std::uint32_t rgb, const std::array<std::uint32_t, 16>& colours);

// The 8001 values of a full-screen picture.
std::vector<std::int32_t> encode(const Attributes& pixels);
// The values as the file's text: one decimal number per line, CR LF after each.
std::string format_numbers(const std::vector<std::int32_t>& values);

}  // namespace titel
