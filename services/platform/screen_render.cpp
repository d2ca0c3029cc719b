// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/screen_render.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORNAKE_BYTE_SHUFFLE 1
#include <immintrin.h>
#endif

#include "services/platform/machine.h"
#include "services/platform/rom_fonts.h"
#include "services/platform/video_bios.h"

namespace vornake::pc {

std::uint32_t ega_colour_rgb(std::uint8_t colour, bool reading_200_line) {
  std::uint32_t r, g, b;
  if (reading_200_line) {
    const std::uint32_t bright = (colour & 0x10) ? 0x55 : 0;
    b = ((colour & 1) ? 0xAA : 0) + bright;
    g = ((colour & 2) ? 0xAA : 0) + bright;
    r = ((colour & 4) ? 0xAA : 0) + bright;
    if ((colour & 0x17) == 0x06) g = 0x55;  // red and green without intensity show as brown
  } else {
    b = ((colour & 1) ? 0xAA : 0) + ((colour & 8) ? 0x55 : 0);
    g = ((colour & 2) ? 0xAA : 0) + ((colour & 16) ? 0x55 : 0);
    r = ((colour & 4) ? 0xAA : 0) + ((colour & 32) ? 0x55 : 0);
  }
  return r << 16 | g << 8 | b;
}

namespace {

// Mode 7 attribute indices: what the monochrome cell shows, read through shown_colours().
constexpr std::uint8_t mono_black = 0, mono_normal = 7, mono_intense = 15;

// One plane byte spread into eight pixel bytes of 0 or 1, leftmost pixel (bit 7) first in
// memory. Built byte by byte, so it holds on either byte order.
struct PlaneSpread {
  std::uint64_t of[256];
  // The same byte as four pixel pairs: byte j in memory holds pixel 2j's bit in bit 4 and
  // pixel 2j+1's bit in bit 0, so the four planes shifted and combined give pair indices
  // (left attribute << 4 | right attribute).
  std::uint32_t pairs_of[256];
  PlaneSpread() {
    for (unsigned v = 0; v < 256; ++v) {
      std::uint8_t bytes[8];
      for (int k = 0; k < 8; ++k) bytes[k] = static_cast<std::uint8_t>(v >> (7 - k) & 1);
      std::memcpy(&of[v], bytes, 8);
      std::uint8_t pairs[4];
      for (int j = 0; j < 4; ++j) pairs[j] = static_cast<std::uint8_t>(bytes[2 * j] << 4 | bytes[2 * j + 1]);
      std::memcpy(&pairs_of[v], pairs, 4);
    }
  }
};
const PlaneSpread plane_spread;

// Two pixels at once: the colours of every attribute pair (left << 4 | right), left pixel
// first in memory.
struct PairColours {
  std::uint64_t of[256];
  explicit PairColours(const ShownColours& rgb) {
    for (unsigned pair = 0; pair < 256; ++pair) {
      const std::uint32_t two[2] = {rgb[pair >> 4], rgb[pair & 15]};
      std::memcpy(&of[pair], two, 8);
    }
  }
};

PresentPath fastest_path = PresentPath::wide_shuffle;

#ifdef VORNAKE_BYTE_SHUFFLE
// Processors with the byte shuffle (SSSE3) look up 16 attribute indices at once in a 16-byte
// table; the colours' low, second, third and top bytes are four such tables, and the four
// looked-up vectors interleaved are 16 pixels. Exactly the same pixels as the tables above.
bool has_byte_shuffle() {
  static const bool present = __builtin_cpu_supports("ssse3");
  return present && fastest_path >= PresentPath::byte_shuffle;
}

struct ShuffleTables {
  __m128i byte[4];
};

__attribute__((target("ssse3"))) ShuffleTables shuffle_tables(const ShownColours& rgb) {
  alignas(16) std::uint8_t bytes[4][16];
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 4; ++b) bytes[b][a] = static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(a)] >> (8 * b));
  ShuffleTables t;
  for (int b = 0; b < 4; ++b) t.byte[b] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[b]));
  return t;
}

// The 16 indices (0-15) in `indices` as 16 pixels at `px`.
__attribute__((target("ssse3"))) inline void shuffle_16(const ShuffleTables& t, __m128i indices, std::uint32_t* px) {
  const __m128i c0 = _mm_shuffle_epi8(t.byte[0], indices), c1 = _mm_shuffle_epi8(t.byte[1], indices);
  const __m128i c2 = _mm_shuffle_epi8(t.byte[2], indices), c3 = _mm_shuffle_epi8(t.byte[3], indices);
  const __m128i low01 = _mm_unpacklo_epi8(c0, c1), high01 = _mm_unpackhi_epi8(c0, c1);
  const __m128i low23 = _mm_unpacklo_epi8(c2, c3), high23 = _mm_unpackhi_epi8(c2, c3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_unpacklo_epi16(low01, low23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 4), _mm_unpackhi_epi16(low01, low23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 8), _mm_unpacklo_epi16(high01, high23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 12), _mm_unpackhi_epi16(high01, high23));
}

// Two plane words (16 pixels) at a time; returns how many words it did.
__attribute__((target("ssse3"))) std::size_t planes_to_rgb_shuffled(const std::uint32_t* words, std::size_t count,
                                                                     const ShownColours& rgb, std::uint32_t* px) {
  const ShuffleTables t = shuffle_tables(rgb);
  const std::uint64_t* s = plane_spread.of;
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2, px += 16) {
    const std::uint32_t a = words[i], b = words[i + 1];
    const std::uint64_t left = s[a & 0xFF] | s[a >> 8 & 0xFF] << 1 | s[a >> 16 & 0xFF] << 2 | s[a >> 24] << 3;
    const std::uint64_t right = s[b & 0xFF] | s[b >> 8 & 0xFF] << 1 | s[b >> 16 & 0xFF] << 2 | s[b >> 24] << 3;
    shuffle_16(t, _mm_set_epi64x(static_cast<long long>(right), static_cast<long long>(left)), px);
  }
  return i;
}

// With AVX2 the same 32 pixels (four plane words) at a time: each 128-bit half does what the
// SSSE3 loop does for two words, and the halves' quarters are put back in pixel order.
bool has_wide_shuffle() {
  static const bool present = __builtin_cpu_supports("avx2");
  return present && fastest_path >= PresentPath::wide_shuffle;
}

__attribute__((target("avx2"))) std::size_t planes_to_rgb_wide(const std::uint32_t* words, std::size_t count,
                                                                const ShownColours& rgb, std::uint32_t* px) {
  const ShuffleTables narrow = shuffle_tables(rgb);
  __m256i table[4], spread[4], weight[4];
  for (int p = 0; p < 4; ++p) {
    table[p] = _mm256_broadcastsi128_si256(narrow.byte[p]);
    const auto a = static_cast<char>(p), b = static_cast<char>(4 + p), c = static_cast<char>(8 + p),
               d = static_cast<char>(12 + p);
    spread[p] = _mm256_set_epi8(d, d, d, d, d, d, d, d, c, c, c, c, c, c, c, c, b, b, b, b, b, b, b, b, a, a, a, a,
                                a, a, a, a);
    weight[p] = _mm256_set1_epi8(static_cast<char>(1 << p));
  }
  const __m256i pixel_bits = _mm256_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8,
                                             16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4, px += 32) {
    const __m256i four = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)));
    __m256i indices = _mm256_setzero_si256();
    for (int p = 0; p < 4; ++p) {
      const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(four, spread[p]), pixel_bits);
      indices = _mm256_or_si256(indices, _mm256_and_si256(_mm256_cmpeq_epi8(bits, pixel_bits), weight[p]));
    }
    const __m256i c0 = _mm256_shuffle_epi8(table[0], indices), c1 = _mm256_shuffle_epi8(table[1], indices);
    const __m256i c2 = _mm256_shuffle_epi8(table[2], indices), c3 = _mm256_shuffle_epi8(table[3], indices);
    const __m256i low01 = _mm256_unpacklo_epi8(c0, c1), high01 = _mm256_unpackhi_epi8(c0, c1);
    const __m256i low23 = _mm256_unpacklo_epi8(c2, c3), high23 = _mm256_unpackhi_epi8(c2, c3);
    const __m256i q0 = _mm256_unpacklo_epi16(low01, low23), q1 = _mm256_unpackhi_epi16(low01, low23);
    const __m256i q2 = _mm256_unpacklo_epi16(high01, high23), q3 = _mm256_unpackhi_epi16(high01, high23);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_permute2x128_si256(q0, q1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 8), _mm256_permute2x128_si256(q2, q3, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 16), _mm256_permute2x128_si256(q0, q1, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 24), _mm256_permute2x128_si256(q2, q3, 0x31));
  }
  return i;
}

// 16 indices at a time; returns how many it did.
__attribute__((target("ssse3"))) std::size_t indices_to_rgb_shuffled(const std::uint8_t* from, std::size_t count,
                                                                      const ShownColours& rgb, std::uint32_t* px) {
  const ShuffleTables t = shuffle_tables(rgb);
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16)
    shuffle_16(t, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), low_nibbles), px + i);
  return i;
}
#endif

std::size_t visible_base(const BiosModeGeometry& g) {
  return static_cast<std::size_t>(machine.video.visible_page) * static_cast<std::size_t>(g.page_bytes);
}

std::size_t plane_bytes_shown(const BiosModeGeometry& g) {
  return static_cast<std::size_t>(g.width / 8) * static_cast<std::size_t>(g.height);
}

void size_frame(int& width, int& height, const BiosModeGeometry& g) {
  width = g.graphics ? g.width : g.columns * (g.monochrome ? 9 : 8);
  height = g.graphics ? g.height : g.rows * 14;
}

void planes_to_indices(IndexFrame& out, const BiosModeGeometry& g) {
  const auto& v = machine.video;
  const std::size_t base = visible_base(g), bytes = plane_bytes_shown(g);
  const std::uint32_t* words = v.planes.words() + base;
  const std::uint64_t* s = plane_spread.of;
  std::uint8_t* px = out.indices.data();
  for (std::size_t i = 0; i < bytes; ++i, px += 8) {
    const std::uint32_t w = words[i];
    const std::uint64_t eight = s[w & 0xFF] | s[w >> 8 & 0xFF] << 1 | s[w >> 16 & 0xFF] << 2 | s[w >> 24] << 3;
    std::memcpy(px, &eight, 8);
  }
}

void planes_to_rgb(RgbFrame& out, const BiosModeGeometry& g, const ShownColours& rgb) {
  plane_words_to_rgb(machine.video.planes.words() + visible_base(g), plane_bytes_shown(g), rgb, out.pixels.data());
}

// Text cells through the font into `pixels` (a frame `width` pixels wide); `shown` turns an
// attribute index into what the frame holds (the index itself, or its colour).
template <typename Pixel, typename Shown>
void text_cells(Pixel* pixels, int width, const BiosModeGeometry& g, bool blink_on, Shown shown) {
  const auto& v = machine.video;
  const int cell_w = g.monochrome ? 9 : 8;
  const std::size_t base = visible_base(g);
  const std::uint16_t cursor = v.cursor_words[v.visible_page & 7];
  const int cursor_row = cursor >> 8, cursor_col = cursor & 0xFF;
  const int shape_start = v.cursor_shape >> 8 & 0x1F, shape_end = v.cursor_shape & 0x1F;
  const bool cursor_shown = blink_on && !(v.cursor_shape & 0x2000) && shape_start <= shape_end;
  // An 8-line cursor shape is stretched over the 14-line cell, as the EGA BIOS does.
  const int cur_top = shape_end < 8 ? shape_start * 14 / 8 : shape_start;
  const int cur_bottom = shape_end < 8 ? shape_end * 14 / 8 + 1 : shape_end;
  for (int row = 0; row < g.rows; ++row) {
    for (int col = 0; col < g.columns; ++col) {
      const std::size_t at = base + static_cast<std::size_t>((row * g.columns + col) * 2);
      const std::uint8_t ch = v.text_memory[at], attr = v.text_memory[at + 1];
      std::uint8_t fg, bg;
      if (g.monochrome) {
        const bool inverse = (attr & 0x77) == 0x70;
        const std::uint8_t on = (attr & 0x08) ? mono_intense : mono_normal;
        fg = inverse ? mono_black : ((attr & 0x07) ? on : mono_black);
        bg = inverse ? mono_normal : mono_black;
      } else {
        fg = attr & 0x0F;
        bg = attr >> 4 & 0x07;
      }
      if ((attr & 0x80) && !blink_on) fg = bg;
      const Pixel fg_shown = shown(fg), bg_shown = shown(bg);
      const std::uint8_t* glyph = &rom_font_8x14[ch * 14u];
      for (int line = 0; line < 14; ++line) {
        std::uint8_t bits = glyph[line];
        if (row == cursor_row && col == cursor_col && cursor_shown && line >= cur_top && line <= cur_bottom) bits = 0xFF;
        Pixel* px = pixels + static_cast<std::size_t>((row * 14 + line) * width + col * cell_w);
        for (int x = 0; x < 8; ++x) px[x] = (bits >> (7 - x) & 1) ? fg_shown : bg_shown;
        if (cell_w == 9) px[8] = (ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg_shown : bg_shown;
      }
    }
  }
}

}  // namespace

void set_fastest_present_path(PresentPath path) { fastest_path = path; }

void plane_words_to_rgb(const std::uint32_t* words, std::size_t count, const ShownColours& rgb, std::uint32_t* px) {
  std::size_t i = 0;
#ifdef VORNAKE_BYTE_SHUFFLE
  if (has_byte_shuffle()) {
    if (has_wide_shuffle()) {
      i = planes_to_rgb_wide(words, count, rgb, px);
      px += 8 * i;
    }
    const std::size_t done = i;
    i += planes_to_rgb_shuffled(words + done, count - done, rgb, px);
    px += 8 * (i - done);  // px now stands at word i: the words left go through the tables
    if (i == count) return;
  }
#endif
  const std::uint32_t* s = plane_spread.pairs_of;
  const PairColours colours(rgb);
  for (; i < count; ++i, px += 8) {
    const std::uint32_t w = words[i];
    const std::uint32_t four = s[w & 0xFF] | s[w >> 8 & 0xFF] << 1 | s[w >> 16 & 0xFF] << 2 | s[w >> 24] << 3;
    std::uint8_t pair[4];
    std::memcpy(pair, &four, 4);
    std::memcpy(px, &colours.of[pair[0]], 8);
    std::memcpy(px + 2, &colours.of[pair[1]], 8);
    std::memcpy(px + 4, &colours.of[pair[2]], 8);
    std::memcpy(px + 6, &colours.of[pair[3]], 8);
  }
}

ShownColours shown_colours() {
  const BiosModeGeometry& g = current_geometry();
  ShownColours rgb{};
  for (int a = 0; a < 16; ++a) {
    if (g.monochrome)
      rgb[a] = a == 0 ? 0x000000u : (a < 8 ? 0xAAAAAAu : 0xFFFFFFu);
    else
      rgb[a] = ega_colour_rgb(machine.video.palette_registers[a], g.reading_200_line);
  }
  return rgb;
}

void render_visible_indices(IndexFrame& out, bool blink_phase_on) {
  const BiosModeGeometry& g = current_geometry();
  size_frame(out.width, out.height, g);
  out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  if (g.graphics)
    planes_to_indices(out, g);
  else
    text_cells(out.indices.data(), out.width, g, blink_phase_on, [](std::uint8_t a) { return a; });
}

void colour_index_frame(const IndexFrame& in, const ShownColours& colours, RgbFrame& out) {
  out.width = in.width;
  out.height = in.height;
  out.pixels.resize(in.indices.size());
  const std::uint8_t* from = in.indices.data();
  std::uint32_t* to = out.pixels.data();
  const std::size_t n = in.indices.size();
  std::size_t i = 0;
#ifdef VORNAKE_BYTE_SHUFFLE
  if (has_byte_shuffle()) i = indices_to_rgb_shuffled(from, n, colours, to);
#endif
  const PairColours pairs(colours);
  for (; i + 2 <= n; i += 2)
    std::memcpy(to + i, &pairs.of[(from[i] & 0x0F) << 4 | (from[i + 1] & 0x0F)], 8);
  for (; i < n; ++i) to[i] = colours[from[i] & 0x0F];
}

void render_visible_screen(RgbFrame& out, bool blink_phase_on) {
  const BiosModeGeometry& g = current_geometry();
  size_frame(out.width, out.height, g);
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  const ShownColours rgb = shown_colours();
  if (g.graphics)
    planes_to_rgb(out, g, rgb);
  else
    text_cells(out.pixels.data(), out.width, g, blink_phase_on, [&](std::uint8_t a) { return rgb[a]; });
}

}  // namespace vornake::pc
