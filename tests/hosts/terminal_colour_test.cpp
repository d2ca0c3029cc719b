// SPDX-License-Identifier: GPL-2.0-or-later
#if VORNAKE_TERMINAL_HOST
#include <gtest/gtest.h>

#include "hosts/terminal/terminal_colour.h"

namespace vornake::host {
namespace {

TEST(TerminalColour, DepthFromColortermTerminfoFlagsAndCount) {
  struct Case {
    const char* colorterm;
    bool rgb;
    int colours;
    ColourDepth want;
  } cases[] = {
      {"truecolor", false, 8, ColourDepth::direct},  {"24bit", false, 256, ColourDepth::direct},
      {"", true, 256, ColourDepth::direct},          {"", false, 1 << 24, ColourDepth::direct},
      {"", false, 256, ColourDepth::palette_256},    {"yes", false, 88 * 3, ColourDepth::palette_256},
      {"", false, 16, ColourDepth::palette_16},      {"", false, 8, ColourDepth::palette_16},
      {"", false, 2, ColourDepth::none},             {"", false, 0, ColourDepth::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_colour_depth(c.colorterm, c.rgb, c.colours), c.want) << c.colorterm << " " << c.colours;
}

// The sixteen EGA colours of the 350-line reading land on their own ANSI colour, and on the
// nearest cube or grey entry of the 256-colour palette.
TEST(TerminalColour, EgaColoursToPalettes) {
  struct Case {
    std::uint32_t rgb;
    int ansi;
    int palette;
  } cases[] = {
      {0x000000, 0, 16},  {0x0000AA, 4, 19},  {0x00AA00, 2, 34},   {0x00AAAA, 6, 37},
      {0xAA0000, 1, 124}, {0xAA00AA, 5, 127}, {0xAA5500, 3, 130},  {0xAAAAAA, 7, 248},
      {0x555555, 8, 240}, {0x5555FF, 12, 63}, {0x55FF55, 10, 83},  {0x55FFFF, 14, 87},
      {0xFF5555, 9, 203}, {0xFF55FF, 13, 207}, {0xFFFF55, 11, 227}, {0xFFFFFF, 15, 231},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearest_16(c.rgb), c.ansi) << std::hex << c.rgb;
    EXPECT_EQ(nearest_256(c.rgb), c.palette) << std::hex << c.rgb;
  }
}

TEST(TerminalColour, OtherColoursGoToTheClosestEntry) {
  EXPECT_EQ(nearest_16(0xAAAAFF), 7);   // EGA colour 15 in the 350-line reading: pale blue
  EXPECT_EQ(nearest_16(0xAAAA00), 3);   // dark yellow next to brown, not to light grey
  EXPECT_EQ(nearest_256(0xAAAAFF), 147);  // cube (175,175,255)
  EXPECT_EQ(nearest_256(0x808080), 244);  // grey ramp 128 beats cube 135
  EXPECT_EQ(nearest_256(0x000001), 16);
  EXPECT_LT(brightness(0x0000AA), brightness(0xAAAAAA));
  EXPECT_EQ(brightness(0xFFFFFF), 255);
}

}  // namespace
}  // namespace vornake::host
#endif
