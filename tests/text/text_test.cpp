// SPDX-License-Identifier: GPL-2.0-or-later
// The text cursor: locate, wrapping, scrolling and the put-off scroll at the window's end.
#include <gtest/gtest.h>

#include <string>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/video_bios.h"
#include "services/text/text.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

ByteString str(const std::string& s) { return ByteString::literal(s); }
void expect_cursor(int row, int column) {
  EXPECT_EQ(display.cursor.row, row);
  EXPECT_EQ(display.cursor.column, column);
}

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    test::boot();
    clear_screen();
  }
};

TEST_F(Text, LocateChecksBothArgumentsBeforeMoving) {
  locate(25, 1);
  expect_cursor(25, 1);
  for (const auto& bad : {std::pair{26, 1}, {0, 1}, {1, 0}, {1, 81}, {-3, 5}}) {
    test::boot();
    locate(7, 8);
    EXPECT_EQ(test::error_of([&] { locate(static_cast<std::int16_t>(bad.first), static_cast<std::int16_t>(bad.second)); }), 5u);
    // The error stop writes its message one line below the cursor, which had not moved.
    EXPECT_EQ(test::text_row(8).substr(0, 8), "Error 5 ") << bad.first << "," << bad.second;
  }
  clear_screen();
  locate(1, omitted);
  expect_cursor(1, 1);
  set_screen_mode(7);
  EXPECT_EQ(test::error_of([] { locate(1, 41); }), 5u);
}

TEST_F(Text, StringsWrapWholeWhenTheyFitALine) {
  locate(14, 6);
  print_line(str(std::string(70, '\xF0')));
  expect_cursor(15, 1);
  EXPECT_EQ(test::text_row(14), std::string(5, ' ') + std::string(70, '\xF0') + std::string(5, ' '));

  locate(3, 75);
  print_string(str("0123456789"));  // does not fit the rest of the line: starts on the next
  EXPECT_EQ(test::text_row(4).substr(0, 10), "0123456789");
  EXPECT_EQ(test::text_row(3), std::string(80, ' '));
  expect_cursor(4, 11);
}

TEST_F(Text, SixHundredBlanksAndTheLineEnd) {
  locate(5, 1);
  print_string(str(std::string(80, 'x')));
  locate(8, 1);
  print_string(str(std::string(600, ' ')));
  expect_cursor(15, 41);
  end_line();
  expect_cursor(16, 1);
}

TEST_F(Text, AFullLineLeavesAnEmptyLineAfterEndLine) {
  locate(10, 1);
  print_string(str(std::string(80, 'a')));
  expect_cursor(11, 1);
  end_line();
  expect_cursor(12, 1);
  EXPECT_EQ(test::text_row(11), std::string(80, ' '));
}

TEST_F(Text, ScrollAtTheBottomIsPutOffUntilTheNextCharacter) {
  locate(1, 1);
  print_string(str("top"));
  locate(25, 1);
  print_string(str("status"));
  locate(24, 71);
  print_string(str("0123456789"));  // ends in column 80 of row 24
  expect_cursor(24, 0);
  EXPECT_EQ(test::text_row(1).substr(0, 3), "top");
  print_string(str("Z"));
  EXPECT_EQ(test::text_row(1).substr(0, 3), "   ");  // scrolled once now
  EXPECT_EQ(test::text_row(23).substr(70, 10), "0123456789");
  EXPECT_EQ(test::text_row(24).substr(0, 2), "Z ");
  EXPECT_EQ(test::text_row(25).substr(0, 6), "status");  // the last row never scrolls
  expect_cursor(24, 2);
}

TEST_F(Text, EndLineInPlaceOfThePutOffScrollScrollsTwice) {
  locate(22, 1);
  print_string(str("mark"));
  locate(24, 71);
  print_string(str("0123456789"));
  end_line();
  EXPECT_EQ(test::text_row(20).substr(0, 4), "mark");
  expect_cursor(24, 1);
}

TEST_F(Text, WritingPastRow25ScrollsTheWindowAndContinuesOnRow24) {
  locate(25, 75);
  print_string(str("ABCDEFGHIJKL"));  // longer than the rest: 12 > 6 but fits a line, so end_line first
  expect_cursor(24, 13);
  locate(25, 75);
  print_string(str(std::string(85, 'q')));  // longer than a line: starts where the cursor is
  EXPECT_EQ(test::text_row(25).substr(74, 6), "qqqqqq");
  EXPECT_EQ(test::text_row(24).substr(0, 79), std::string(79, 'q'));
  locate(25, 1);
  end_line();
  expect_cursor(24, 1);
}

TEST_F(Text, ControlCodesAreGlyphsAndEmptyStringsWriteNothing) {
  locate(2, 1);
  print_string(str("\x07\x09\x0A\x0D"));
  EXPECT_EQ(test::text_row(2).substr(0, 4), "\x07\x09\x0A\x0D");
  expect_cursor(2, 5);
  print_string(ByteString{});
  expect_cursor(2, 5);
  print_line(ByteString{});
  expect_cursor(3, 1);
}

TEST_F(Text, TextModeUsesTheAttributeAndTheBiosCursorFollows) {
  set_colour(15, 1);
  locate(4, 20);
  print_string(str("AB"));
  EXPECT_EQ(test::text_attribute_at(4, 20), 0x1F);
  EXPECT_EQ(pc::video_cursor_position(0), (3 << 8) | 21);
}

TEST_F(Text, GraphicsCellsEraseWhatIsUnderThemAndIgnoreTheViewport) {
  set_screen_mode(9);
  draw_line(LinePoint{0, 0}, LinePoint{639, 349}, 12, LineShape::filled_box);
  locate(5, 10);
  print_line(str("DALVORIEN - SOFTWARE"));
  // Cells of row 5, columns 10-29: x 72-231, y 56-69; every pixel is 15 (glyph) or 0.
  int glyph = 0;
  for (int y = 56; y <= 69; ++y)
    for (int x = 72; x <= 231; ++x) {
      const auto a = pc::plane_get_pixel(x, y);
      EXPECT_TRUE(a == 0 || a == 15) << x << "," << y;
      glyph += a == 15;
    }
  EXPECT_GT(glyph, 200);
  EXPECT_EQ(pc::plane_get_pixel(71, 60), 12);
  EXPECT_EQ(pc::plane_get_pixel(232, 60), 12);
  expect_cursor(6, 1);
  set_colour(0);
  locate(10, 1);
  print_string(str("hidden"));
  for (int x = 0; x < 48; ++x) EXPECT_EQ(pc::plane_get_pixel(x, 9 * 14 + 5), 0);
}

TEST_F(Text, GraphicsScrollMovesThePixelBand) {
  set_screen_mode(7);
  draw_line(LinePoint{0, 8}, LinePoint{319, 8}, 9);  // the top pixel row of text row 2
  locate(24, 1);
  end_line();
  EXPECT_EQ(pc::plane_get_pixel(100, 0), 9);
  EXPECT_EQ(pc::plane_get_pixel(100, 8), 0);
}

}  // namespace
}  // namespace vornake
