// Reading and writing PNG files as 0x00RRGGBB pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace titel {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
};

// Any PNG, its transparency laid over black. Throws std::runtime_error with the reason.
RgbImage read_png(const std::string& path);
void write_png(const std::string& path, const RgbImage& image);

}  // namespace titel
