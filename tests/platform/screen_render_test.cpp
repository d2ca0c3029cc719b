// SPDX-License-Identifier: GPL-2.0-or-later
// Presenting the visible page: the two stages (attribute indices, then colours) and the one-pass
// frame give the same pixels as reading every pixel's four plane bits one by one, in every
// mode; and the change counters tell a palette-only change from a change of the picture.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "services/platform/machine.h"
#include "services/platform/rom_fonts.h"
#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"

namespace vornake::pc {
namespace {

// The picture as a monitor shows it, one pixel at a time: the plain reading of the rules.
std::uint32_t reference_pixel(int x, int y, bool blink_on) {
  const auto& v = machine.video;
  const BiosModeGeometry& g = current_geometry();
  const std::size_t base = static_cast<std::size_t>(v.visible_page) * static_cast<std::size_t>(g.page_bytes);
  if (g.graphics) {
    const std::size_t at = base + static_cast<std::size_t>(y * (g.width / 8) + x / 8);
    const int bit = 7 - x % 8;
    int a = 0;
    for (int p = 0; p < 4; ++p) a |= (v.planes[p][at] >> bit & 1) << p;
    return ega_colour_rgb(v.palette_registers[a], g.reading_200_line);
  }
  const int cell_w = g.monochrome ? 9 : 8;
  const int row = y / 14, line = y % 14, col = x / cell_w, cx = x % cell_w;
  const std::size_t at = base + static_cast<std::size_t>((row * g.columns + col) * 2);
  const std::uint8_t ch = v.text_memory[at], attr = v.text_memory[at + 1];
  std::uint32_t fg, bg;
  if (g.monochrome) {
    const bool inverse = (attr & 0x77) == 0x70;
    const std::uint32_t on = (attr & 0x08) ? 0xFFFFFF : 0xAAAAAA;
    fg = inverse ? 0 : ((attr & 0x07) ? on : 0);
    bg = inverse ? 0xAAAAAA : 0;
  } else {
    fg = ega_colour_rgb(v.palette_registers[attr & 0x0F], false);
    bg = ega_colour_rgb(v.palette_registers[attr >> 4 & 0x07], false);
  }
  if ((attr & 0x80) && !blink_on) fg = bg;
  std::uint8_t bits = rom_font_8x14[ch * 14u + static_cast<unsigned>(line)];
  const std::uint16_t cursor = v.cursor_words[v.visible_page & 7];
  const int s = v.cursor_shape >> 8 & 0x1F, e = v.cursor_shape & 0x1F;
  const int top = e < 8 ? s * 14 / 8 : s, bottom = e < 8 ? e * 14 / 8 + 1 : e;
  if (blink_on && !(v.cursor_shape & 0x2000) && s <= e && row == cursor >> 8 && col == (cursor & 0xFF) &&
      line >= top && line <= bottom)
    bits = 0xFF;
  if (cx == 8) return (ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
  return (bits >> (7 - cx) & 1) ? fg : bg;
}

void scramble_display_memory(unsigned seed) {
  std::mt19937 random(seed);
  std::uint32_t* words = machine.video.planes.words();
  for (std::size_t i = 0; i < PlaneMemory::plane_bytes; ++i) words[i] = static_cast<std::uint32_t>(random());
  for (auto& b : machine.video.text_memory) b = static_cast<std::uint8_t>(random());
  std::array<std::uint8_t, 17> palette{};
  for (auto& r : palette) r = static_cast<std::uint8_t>(random() & 0x3F);
  video_load_palette(palette);
}

TEST(ScreenRender, EveryStageMatchesThePixelByPixelReading) {
  struct Case {
    std::uint8_t mode, page;
    bool blink_on;
    std::uint16_t cursor_shape;
  };
  const Case cases[] = {
      {0x10, 0, true, 0x0607}, {0x10, 1, true, 0x0607}, {0x0D, 3, true, 0x0607}, {0x0D, 7, false, 0x0607},
      {0x03, 0, true, 0x0607}, {0x03, 2, false, 0x0607}, {0x03, 1, true, 0x000D}, {0x07, 0, true, 0x0B0C},
      {0x07, 0, false, 0x0B0C}, {0x01, 5, true, 0x2607},
  };
  // Every way of making the frame the processor allows; a way it lacks falls back to the next.
  for (const PresentPath path : {PresentPath::wide_shuffle, PresentPath::byte_shuffle, PresentPath::tables})
  for (const Case& c : cases) {
    set_fastest_present_path(path);
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " page " << int{c.page} << " blink " << c.blink_on
                                    << " path " << int(path));
    MachineConfig config;
    if (c.mode == 0x07) config.adapter = Adapter::mda;
    power_on(config, nullptr);
    video_set_mode(c.mode);
    scramble_display_memory(c.mode * 31u + c.page);
    video_set_visible_page(c.page);
    video_set_cursor_position(c.page, 7, 33);
    video_set_cursor_shape(c.cursor_shape);

    RgbFrame one_pass, two_stage;
    IndexFrame indices;
    render_visible_screen(one_pass, c.blink_on);
    render_visible_indices(indices, c.blink_on);
    colour_index_frame(indices, shown_colours(), two_stage);
    ASSERT_EQ(one_pass.width, two_stage.width);
    ASSERT_EQ(one_pass.height, two_stage.height);
    ASSERT_EQ(indices.indices.size(), one_pass.pixels.size());
    int wrong = 0;
    for (int y = 0; y < one_pass.height; ++y)
      for (int x = 0; x < one_pass.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * one_pass.width + x);
        const std::uint32_t want = reference_pixel(x, y, c.blink_on);
        if ((one_pass.pixels[i] != want || two_stage.pixels[i] != want) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << one_pass.pixels[i] << " / "
                        << two_stage.pixels[i] << ", wanted " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
  set_fastest_present_path(PresentPath::wide_shuffle);
}

// A run of plane words that is not a multiple of the fast ways' widths (four words, then two):
// the words left over go through the tables, each to its own 8 pixels, and nothing is written
// past the last of them.
TEST(ScreenRender, PlaneWordsLeftOverByTheFastWaysLandInPlace) {
  std::mt19937 random(22);
  ShownColours colours{};
  for (auto& c : colours) c = static_cast<std::uint32_t>(random()) & 0xFFFFFF;
  constexpr std::uint32_t guard = 0xDEADBEEF;
  for (const PresentPath path : {PresentPath::wide_shuffle, PresentPath::byte_shuffle, PresentPath::tables})
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                    std::size_t{6}, std::size_t{7}, std::size_t{9}, std::size_t{11}, std::size_t{39},
                                    std::size_t{8001}}) {
      set_fastest_present_path(path);
      SCOPED_TRACE(testing::Message() << count << " words, path " << int(path));
      std::vector<std::uint32_t> words(count);
      for (auto& w : words) w = static_cast<std::uint32_t>(random());
      std::vector<std::uint32_t> pixels(8 * count + 16, guard);
      plane_words_to_rgb(words.data(), count, colours, pixels.data());
      int wrong = 0;
      for (std::size_t i = 0; i < 8 * count; ++i) {
        const std::uint32_t w = words[i / 8];
        const int bit = 7 - static_cast<int>(i % 8);
        int a = 0;
        for (int p = 0; p < 4; ++p) a |= (w >> (8 * p + bit) & 1) << p;
        if (pixels[i] != colours[static_cast<std::size_t>(a)] && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << i << " shows " << std::hex << pixels[i] << ", wanted " << colours[a];
      }
      EXPECT_EQ(wrong, 0);
      for (std::size_t i = 8 * count; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], guard) << "past the end at " << i;
    }
  set_fastest_present_path(PresentPath::wide_shuffle);
}

TEST(ScreenRender, ChangeCountersSeparatePaletteFromPicture) {
  power_on({}, nullptr);
  video_set_mode(0x10);
  const VideoHardware& v = machine.video;
  struct Step {
    const char* what;
    void (*write)();
    bool picture, colours;
  };
  const Step steps[] = {
      {"pixel", [] { plane_set_pixel(5, 5, 3); }, true, false},
      {"span", [] { plane_fill_span(0, 100, 7, 9); }, true, false},
      {"graphics controller", [] { ega_write(80, 0xFF, 0x0F, 0x81, EgaFunction::xor_); }, true, false},
      {"character", [] { video_write_char('A', 0x0E, 0, 3); }, true, false},
      {"scroll", [] { video_scroll_up(1, 0, 0, 0, 24, 79); }, true, false},
      {"visible page", [] { video_set_visible_page(1); }, true, false},
      {"palette", [] { video_load_palette(bios_default_palette(0x10)); }, false, true},
      {"border", [] { video_set_border(4); }, false, true},
      {"mode", [] { video_set_mode(0x0D); }, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::uint64_t all = v.changes, picture = v.picture_changes, colours = v.colour_changes;
    s.write();
    EXPECT_GT(v.changes, all);
    EXPECT_EQ(v.picture_changes != picture, s.picture);
    EXPECT_EQ(v.colour_changes != colours, s.colours);
  }
}

}  // namespace
}  // namespace vornake::pc
