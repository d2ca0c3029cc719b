#include "titel_format.h"

#include <cmath>
#include <cstdlib>

#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"

namespace titel {

std::array<std::uint32_t, 16> colours_after_put() {
  const auto registers = vornake::pc::bios_default_palette(0x0D);
  std::array<std::uint32_t, 16> rgb{};
  for (int a = 0; a < 16; ++a) rgb[a] = vornake::pc::ega_colour_rgb(registers[a], true);
  return rgb;
}

std::uint8_t nearest_attribute(std::uint32_t rgb, const std::array<std::uint32_t, 16>& colours) {
  auto channel = [](std::uint32_t c, int shift) { return static_cast<long>(c >> shift & 0xFF); };
  long best_distance = -1;
  std::uint8_t best = 0;
  for (int a = 0; a < 16; ++a) {
    const long dr = channel(rgb, 16) - channel(colours[a], 16);
    const long dg = channel(rgb, 8) - channel(colours[a], 8);
    const long db = channel(rgb, 0) - channel(colours[a], 0);
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = static_cast<std::uint8_t>(a);
    }
  }
  return best;
}

std::vector<std::int32_t> encode(const Attributes& pixels) {
  std::vector<std::int32_t> values{full_screen_header};
  values.reserve(number_count);
  // Element n (1..8000), m = n - 1: row m / 40, plane 3 - (m % 40) / 10, 32 pixels from
  // column 32 * (m % 10). Byte t holds columns +8t..+8t+7, bit 7 the leftmost.
  for (int m = 0; m < number_count - 1; ++m) {
    const int row = m / 40, plane = 3 - (m % 40) / 10, column = 32 * (m % 10);
    std::uint32_t v = 0;
    for (int t = 0; t < 4; ++t)
      for (int s = 0; s < 8; ++s) {
        const int x = column + 8 * t + 7 - s;
        if (pixels[static_cast<std::size_t>(row * width + x)] >> plane & 1) v |= 1u << (8 * t + s);
      }
    values.push_back(static_cast<std::int32_t>(v));
  }
  return values;
}

std::string format_numbers(const std::vector<std::int32_t>& values) {
  std::string text;
  for (const std::int32_t v : values) {
    text += std::to_string(v);
    text += "\r\n";
  }
  return text;
}

namespace {

long double convert_field(const std::string& f) {
  if (!f.empty() && f[0] == '&') {
    std::size_t i = 1;
    unsigned radix = 8;
    if (i < f.size()) {
      const char r = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
      if (r == 'H') radix = 16, ++i;
      else if (r == 'O' || r == 'Q') radix = 8, ++i;
      else if (r == 'B') radix = 2, ++i;
    }
    unsigned long value = 0;
    for (; i < f.size(); ++i) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else break;
      if (digit >= radix) break;
      value = value * radix + digit;
      if (value > 65535) return 0;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }
  // Decimal: sign, digits with at most one point, an exponent letter E or D with its digits.
  std::string number;
  std::size_t i = 0;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) number += f[i++];
  bool point = false, digits = false;
  for (; i < f.size(); ++i) {
    if (f[i] >= '0' && f[i] <= '9') number += f[i], digits = true;
    else if (f[i] == '.' && !point) number += '.', point = true;
    else break;
  }
  if (!digits) return 0;
  if (i < f.size() && std::string_view("EeDd").find(f[i]) != std::string_view::npos) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < f.size() && (f[j] == '+' || f[j] == '-')) exponent += f[j++];
    bool exponent_digits = false;
    for (; j < f.size() && f[j] >= '0' && f[j] <= '9'; ++j) exponent += f[j], exponent_digits = true;
    if (exponent_digits) number += exponent;
  }
  return std::strtold(number.c_str(), nullptr);
}

}  // namespace

std::vector<long double> read_numbers(std::string_view text, std::size_t limit) {
  std::vector<long double> values;
  std::size_t at = 0;
  while (values.size() < limit) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size() || text[at] == 26) break;
    std::string field;
    bool finish = false;
    for (;;) {
      if (at >= text.size() || text[at] == 26) break;
      const char b = text[at];
      if (field.size() >= 255 || b == ',' || b == ' ' || b == '\r') {
        finish = true;
        break;
      }
      ++at;
      if (b == '\t' || b == '\n') continue;
      field += b;
    }
    if (finish) {
      if (at < text.size() && text[at] == '"') ++at;
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
      if (at < text.size() && text[at] == '\r') {
        ++at;
        if (at < text.size() && text[at] == '\n') ++at;
      } else if (at < text.size() && text[at] == ',') {
        ++at;
      }
    }
    values.push_back(convert_field(field));
  }
  return values;
}

}  // namespace titel
