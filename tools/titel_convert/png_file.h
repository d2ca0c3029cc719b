// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and writing PNG files as 0x00RRGGBB pixels.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace titel {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
};

struct Size {
  int width = 0;
  int height = 0;
};

// A PNG whose header gives another size than the one asked for; the message names the file
// and its size.
struct WrongSize : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Any PNG, its transparency laid over black. Throws std::runtime_error with the reason.
RgbImage read_png(const std::string& path);
// A PNG of exactly `required` pixels; any other size is refused with WrongSize after reading
// only its header.
RgbImage read_png_of_size(const std::string& path, Size required);
void write_png(const std::string& path, const RgbImage& image);

}  // namespace titel
