// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_picture.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace vornake::host {

void scale_nearest(const pc::RgbFrame& in, int width, int height, pc::RgbFrame& out) {
  out.width = std::max(width, 0);
  out.height = std::max(height, 0);
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  if (in.width <= 0 || in.height <= 0) return;
  std::vector<int> source_x(static_cast<std::size_t>(out.width));
  for (int x = 0; x < out.width; ++x)
    source_x[static_cast<std::size_t>(x)] =
        static_cast<int>((static_cast<long long>(2 * x + 1) * in.width) / (2LL * out.width));
  for (int y = 0; y < out.height; ++y) {
    const int sy = static_cast<int>((static_cast<long long>(2 * y + 1) * in.height) / (2LL * out.height));
    const std::uint32_t* src = in.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(in.width);
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
    for (int x = 0; x < out.width; ++x) dst[x] = src[source_x[static_cast<std::size_t>(x)]];
  }
}

PictureFit fit_picture_cells(int columns, int rows, int cell_width, int cell_height) {
  if (columns <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) return {0, 0};
  // The widest that the rows hold at 4:3, then the rows that width needs, rounded.
  const int c = std::min(columns, rows * cell_height * 4 / (cell_width * 3));
  const int r = std::min(rows, (c * cell_width * 3 * 2 + cell_height * 4) / (cell_height * 4 * 2));
  if (c <= 0 || r <= 0) return {0, 0};
  return {c, r};
}

namespace {

std::string base64(const std::vector<std::uint8_t>& data) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint32_t>(data[i]) << 16 |
                            (i + 1 < data.size() ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0) |
                            (i + 2 < data.size() ? data[i + 2] : 0);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < data.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < data.size() ? digits[n & 63] : '=';
  }
  return out;
}

// A colour-mapped PNG (one byte a pixel, the picture's own colours, 16 at most in our modes),
// or 24-bit where there are more than 256 colours. One pass into a buffer of the largest size
// the image can take: for the 640x480 opening 2.8 ms and 3.4 KB, where a 24-bit PNG took
// 15 ms and 6 KB (measured with libpng 1.6, release build).
std::vector<std::uint8_t> encode_png(const pc::RgbFrame& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  std::vector<std::uint8_t> pixels, colour_map;
  std::vector<std::uint32_t> colours;
  pixels.reserve(image.pixels.size());
  std::uint32_t last = ~0u;
  std::uint8_t last_index = 0;
  for (const std::uint32_t p : image.pixels) {
    if (p != last) {
      std::size_t n = 0;
      while (n < colours.size() && colours[n] != p) ++n;
      if (n == colours.size()) {
        if (colours.size() == 256) break;
        colours.push_back(p);
      }
      last = p, last_index = static_cast<std::uint8_t>(n);
    }
    pixels.push_back(last_index);
  }
  if (pixels.size() == image.pixels.size()) {
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(colours.size());
    for (const std::uint32_t c : colours)
      colour_map.insert(colour_map.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                           static_cast<std::uint8_t>(c)});
  } else {
    png.format = PNG_FORMAT_RGB;
    pixels.resize(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      pixels[3 * i] = static_cast<std::uint8_t>(image.pixels[i] >> 16);
      pixels[3 * i + 1] = static_cast<std::uint8_t>(image.pixels[i] >> 8);
      pixels[3 * i + 2] = static_cast<std::uint8_t>(image.pixels[i]);
    }
  }
  std::vector<std::uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(png));
  png_alloc_size_t size = out.size();
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0,
                                 colour_map.empty() ? nullptr : colour_map.data()))
    return {};
  out.resize(size);
  return out;
}

}  // namespace

std::string encode_kitty(const pc::RgbFrame& image, int columns, int rows) {
  const std::string payload = base64(encode_png(image));
  // Pieces of at most 4096 characters; image 1, placement 1, replaced each time, no answers,
  // the cursor left where it is.
  std::string out;
  for (std::size_t at = 0; at < payload.size() || at == 0; at += 4096) {
    const bool more = at + 4096 < payload.size();
    out += "\x1b_G";
    if (at == 0)
      out += "a=T,f=100,i=1,p=1,q=2,C=1,s=" + std::to_string(image.width) + ",v=" + std::to_string(image.height) +
             ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
    out += more ? "m=1;" : "m=0;";
    out += payload.substr(at, 4096);
    out += "\x1b\\";
    if (payload.empty()) break;
  }
  return out;
}

std::string encode_iterm(const pc::RgbFrame& image, int columns, int rows) {
  const std::vector<std::uint8_t> png = encode_png(image);
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(columns) +
         ";height=" + std::to_string(rows) + ";preserveAspectRatio=0:" + base64(png) + "\a";
}

std::string encode_sixel(const pc::RgbFrame& image) {
  // The palette: the picture's own colours (16 at most in the EGA modes), in percent.
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> index(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    std::size_t n = 0;
    while (n < palette.size() && palette[n] != p) ++n;
    if (n == palette.size()) {
      if (palette.size() == 256) n = 0;  // more colours than sixel registers: not from a mode of ours
      else palette.push_back(p);
    }
    index[i] = static_cast<std::uint8_t>(n);
  }
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(image.width) + ";" + std::to_string(image.height);
  auto percent = [](std::uint32_t v) { return std::to_string((v * 100 + 127) / 255); };
  for (std::size_t n = 0; n < palette.size(); ++n)
    out += "#" + std::to_string(n) + ";2;" + percent(palette[n] >> 16 & 0xFF) + ";" + percent(palette[n] >> 8 & 0xFF) +
           ";" + percent(palette[n] & 0xFF);
  std::vector<std::uint8_t> sixels(static_cast<std::size_t>(image.width));
  for (int band = 0; band * 6 < image.height; ++band) {
    bool first_colour = true;
    for (std::size_t n = 0; n < palette.size(); ++n) {
      bool used = false;
      for (int x = 0; x < image.width; ++x) {
        std::uint8_t bits = 0;
        for (int b = 0; b < 6 && band * 6 + b < image.height; ++b)
          if (index[static_cast<std::size_t>((band * 6 + b) * image.width + x)] == n) bits |= static_cast<std::uint8_t>(1 << b);
        sixels[static_cast<std::size_t>(x)] = bits;
        used = used || bits;
      }
      if (!used) continue;
      if (!first_colour) out += '$';
      first_colour = false;
      out += "#" + std::to_string(n);
      // Runs of one sixel as !count, trailing empty sixels left out.
      int end = image.width;
      while (end > 0 && sixels[static_cast<std::size_t>(end - 1)] == 0) --end;
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && sixels[static_cast<std::size_t>(x + run)] == sixels[static_cast<std::size_t>(x)]) ++run;
        const char c = static_cast<char>(0x3F + sixels[static_cast<std::size_t>(x)]);
        if (run > 3)
          out += "!" + std::to_string(run) + c;
        else
          out.append(static_cast<std::size_t>(run), c);
        x += run;
      }
    }
    out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string PictureEncoder::image(GraphicsMethod method, const pc::RgbFrame& image, int columns, int rows,
                                  int cell_width, int cell_height) {
  if (columns <= 0 || rows <= 0 || image.width <= 0 || image.height <= 0) return {};
  (void)cell_width, (void)cell_height;
  if (method == GraphicsMethod::sixel) return encode_sixel(image);
  if (method == GraphicsMethod::kitty) return encode_kitty(image, columns, rows);
  return encode_iterm(image, columns, rows);
}

}  // namespace vornake::host
