// SPDX-License-Identifier: GPL-2.0-or-later
// Modes, colours and the palette: attribute rules in the text mode, palette flashes in the
// graphics modes as a monitor shows them.
#include <gtest/gtest.h>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"
#include "services/text/text.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

std::uint32_t shown_colour_of_pixel(int x, int y) {
  pc::RgbFrame frame;
  pc::render_visible_screen(frame);
  return frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
}

TEST(Display, TextModeColourTable) {
  struct Case {
    Arg16 fg, bg;
    std::uint8_t attribute;  // when accepted
    unsigned error;
  };
  const Case cases[] = {
      {15, 1, 0x1F, 0}, {12, 0, 0x0C, 0}, {0, 4, 0x40, 0}, {20, 9, 0x94, 0}, {3, 12, 0x43, 0},
      {32, 0, 0, 5}, {5, 16, 0, 5}, {-1, omitted, 0, 5},  // the tests are unsigned
  };
  for (const Case& c : cases) {
    test::boot();
    EXPECT_EQ(test::error_of([&] { set_colour(c.fg, c.bg); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(display.text_attribute, c.attribute);
    }
  }
  test::boot();
  EXPECT_EQ(test::error_of([] { set_colour(omitted, omitted, 16); }), 5u);
  set_colour(omitted, omitted, 3);
  EXPECT_EQ(pc::machine.video.border, 3);
}

TEST(Display, ClearScreenFillsAllRowsWithTheAttribute) {
  test::boot();
  locate(10, 10);
  set_colour(14, 1);
  clear_screen();
  for (int row : {1, 13, 25}) {
    EXPECT_EQ(test::text_row(row), std::string(80, ' '));
    EXPECT_EQ(test::text_attribute_at(row, 80), 0x1E);
  }
  EXPECT_EQ(display.cursor.row, 1);
  EXPECT_EQ(display.cursor.column, 1);
}

TEST(Display, FlashInMode9ShowsPaleBlueAndBlack) {
  test::boot();
  set_screen_mode(9);
  draw_line(LinePoint{0, 0}, LinePoint{639, 0}, 9);
  set_colour(0, 15);
  EXPECT_EQ(shown_colour_of_pixel(5, 5), 0xAAAAFFu);  // EGA colour 15 in the 350-line reading
  EXPECT_EQ(shown_colour_of_pixel(5, 0), 0x5555FFu);  // the line keeps light blue
  EXPECT_EQ(display.draw_colour, 0);
  set_colour(15, 0);
  EXPECT_EQ(shown_colour_of_pixel(5, 5), 0x000000u);
  EXPECT_EQ(display.text_colour, 15);
}

TEST(Display, FlashInMode7ShowsLightGreyAndTurnsBrownIntoLightRed) {
  test::boot();
  set_screen_mode(7);
  draw_line(LinePoint{0, 0}, LinePoint{319, 0}, 6);
  EXPECT_EQ(shown_colour_of_pixel(5, 0), 0xAA5500u);  // brown from the BIOS default palette
  set_colour(0);
  EXPECT_EQ(shown_colour_of_pixel(5, 5), 0x000000u);  // foreground only: nothing visible changes
  set_colour(0, 15);
  EXPECT_EQ(shown_colour_of_pixel(5, 5), 0xAAAAAAu);
  EXPECT_EQ(shown_colour_of_pixel(5, 0), 0xFF5555u);  // palette table 14h reads as light red
  set_colour(15, 0);
  EXPECT_EQ(shown_colour_of_pixel(5, 5), 0x000000u);
  EXPECT_EQ(shown_colour_of_pixel(5, 0), 0xFF5555u);
}

TEST(Display, SameModeAgainKeepsTheScreenButResetsViewportAndColours) {
  test::boot();
  set_screen_mode(9);
  draw_line(LinePoint{10, 10}, LinePoint{10, 10}, 4);
  locate(3, 4);
  set_viewport(ViewportCorners{3, 3, 636, 346});
  set_colour(2);
  set_screen_mode(9);
  EXPECT_EQ(pc::plane_get_pixel(10, 10), 4);
  EXPECT_EQ(display.cursor.row, 3);
  EXPECT_EQ(viewport.right, 639);
  EXPECT_EQ(viewport.last_x, 320);
  EXPECT_EQ(viewport.last_y, 175);
  EXPECT_EQ(display.draw_colour, 15);
  set_screen_mode(7);
  EXPECT_EQ(viewport.right, 319);
  EXPECT_EQ(viewport.last_x, 160);
  EXPECT_EQ(viewport.last_y, 100);
}

TEST(Display, ClearScreenInGraphicsClearsOnlyTheViewport) {
  test::boot();
  set_screen_mode(9);
  draw_line(LinePoint{0, 0}, LinePoint{639, 349}, 2, LineShape::box);
  set_viewport(ViewportCorners{3, 3, 636, 346});
  draw_line(LinePoint{0, 0}, LinePoint{100, 100}, 12, LineShape::filled_box);
  clear_screen();
  EXPECT_EQ(pc::plane_get_pixel(0, 0), 2);
  EXPECT_EQ(pc::plane_get_pixel(50, 50), 0);
  EXPECT_EQ(viewport.last_x, 317);
}

TEST(Display, ModeChecksFollowTheAdapter) {
  pc::MachineConfig cga;
  cga.adapter = pc::Adapter::cga;
  test::boot(cga);
  machine_profile.adapter = AdapterClass::cga;  // until the survey reads the adapter itself
  EXPECT_EQ(test::error_of([] { set_screen_mode(9); }), 5u);
  EXPECT_EQ(pc::video_get_mode(), 3);
  test::boot();
  for (int mode : {1, 2, 4, 5, 6, 8, 13})
    EXPECT_EQ(test::error_of([&] { set_screen_mode(static_cast<std::int16_t>(mode)); }), 5u) << mode;
  set_screen_mode(9);
  EXPECT_EQ(test::error_of([] { set_screen_mode(9, omitted, 2); }), 5u);  // pages 0-1 only
}

TEST(Display, RestoreSetsTheStartModeAgainAndTheDefaultPalette) {
  test::boot();
  set_screen_mode(9);
  set_colour(0, 15);
  restore_display();
  EXPECT_EQ(pc::video_get_mode(), 3);
  EXPECT_EQ(pc::machine.video.palette_registers[0], 0);
  EXPECT_EQ(pc::machine.video.palette_registers[6], 0x14);
}

}  // namespace
}  // namespace vornake
