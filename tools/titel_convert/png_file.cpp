// SPDX-License-Identifier: GPL-2.0-or-later
#include "png_file.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace titel {

namespace {

RgbImage read_png_checked(const std::string& path, const std::optional<Size>& required) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  // The header gives the size: a picture of the wrong size is refused before any pixel is
  // decoded, so a file that claims a huge size costs nothing.
  if (required && (image.width != static_cast<png_uint_32>(required->width) ||
                   image.height != static_cast<png_uint_32>(required->height))) {
    png_image_free(&image);
    throw WrongSize(path + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels");
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read " + path + ": " + reason);
  }
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const png_byte* p = &rgba[i * 4];
    auto over_black = [&](png_byte c) { return static_cast<std::uint32_t>((c * p[3] + 127) / 255); };
    out.pixels[i] = over_black(p[0]) << 16 | over_black(p[1]) << 8 | over_black(p[2]);
  }
  return out;
}

}  // namespace

RgbImage read_png(const std::string& path) { return read_png_checked(path, std::nullopt); }

RgbImage read_png_of_size(const std::string& path, Size required) { return read_png_checked(path, required); }

void write_png(const std::string& path, const RgbImage& img) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(img.pixels.size() * 3);
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<png_byte>(img.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(img.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(img.pixels[i]);
  }
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path + ": " + image.message);
}

}  // namespace titel
