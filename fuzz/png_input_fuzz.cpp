// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as the PNG file `titel_convert to-dat` reads. A file is either read as an
// image of the picture's size and encoded, or refused with std::runtime_error (a wrong size is
// refused from the header alone).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "png_file.h"
#include "titel_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("vornake-png-fuzz-" + std::to_string(::getpid()) + ".png")).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    const titel::RgbImage image = titel::read_png_of_size(path, {titel::width, titel::height});
    const auto colours = titel::colours_after_put();
    titel::Attributes pixels(image.pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = titel::nearest_attribute(image.pixels[i], colours);
    (void)titel::encode(pixels);
  } catch (const std::runtime_error&) {
  }
  std::filesystem::remove(path);
  return 0;
}
