// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/image/image.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "tests/image/image_test_support.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

using test::make_image;
using test::paint_screen;
using test::run;

int background(int x, int y) { return (x * 7 + y * 3 + x / 5) & 15; }
int picture(int x, int y) { return (x * 5 + y * 11 + 1) & 15; }

int combined(int action, int screen, int image) {
  switch (action & 0x7F) {
    case 0: return screen ^ image;
    case 1: return screen | image;
    case 2: return screen & image;
    case 3: return image;
    default: return 15 - image;
  }
}

// Every pixel of the screen after putting a w x h picture with its corner at screen pixel
// (sx, sy) on the background pattern: inside the image the action's result, outside the old
// attribute. Returns the first wrong pixel as text, or "" when all match.
std::string compare_screen(int w, int h, int sx, int sy, int action) {
  for (int y = 0; y < display.current.height; ++y)
    for (int x = 0; x < display.current.width; ++x) {
      const bool covered = x >= sx && x < sx + w && y >= sy && y < sy + h;
      const int want = covered ? combined(action, background(x, y), picture(x - sx, y - sy)) : background(x, y);
      const int got = pc::plane_get_pixel(x, y);
      if (got != want)
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got) + ", want " +
               std::to_string(want);
    }
  return "";
}

struct PlacementCase {
  int mode, w, h, x, y, action;
};

class PutImagePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PutImagePlacement, ChangesExactlyTheImagePixelsByTheAction) {
  const PlacementCase c = GetParam();
  std::string mismatch = "not run";
  const ProgramOutcome out = run([&] {
    set_screen_mode(static_cast<std::int16_t>(c.mode));
    paint_screen(background);
    const ArrayDescriptor image = make_image(c.w, c.h, picture);
    put_image(static_cast<float>(c.x), static_cast<float>(c.y), image, static_cast<std::int16_t>(c.action));
    mismatch = compare_screen(c.w, c.h, c.x, c.y, c.action);
  });
  EXPECT_EQ(out.status, 0) << out.message;
  EXPECT_EQ(mismatch, "");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PutImagePlacement,
    testing::Values(PlacementCase{7, 10, 3, 3, 0, 3},     // partial first and last byte
                    PlacementCase{7, 2, 4, 7, 5, 3},      // two bits across a byte boundary
                    PlacementCase{7, 1, 1, 0, 0, 0},      // one pixel
                    PlacementCase{7, 8, 2, 8, 1, 1},      // byte aligned
                    PlacementCase{7, 17, 5, 13, 9, 2},    // a block that touches one byte more
                    PlacementCase{7, 33, 7, 287, 193, 4},  // against the right and bottom edges
                    PlacementCase{7, 320, 200, 0, 0, 0},  // the whole screen
                    PlacementCase{9, 21, 6, 611, 340, 0},  // the 640-pixel rows of mode 9
                    PlacementCase{9, 640, 204, 0, 146, 3}));  // the widest that fits 64 KB

TEST(PutImage, KeepsTheScreenBitsBesideAnImageThatStartsMidByte) {
  // w = 10 at x = 3: bytes 0 and 1 of each plane row are touched; bits 7-5 of byte 0
  // (pixels 0-2) and bits 2-0 of byte 1 (pixels 13-15) keep their old values.
  std::array<std::uint8_t, 4> byte0{}, byte1{};
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    for (int p = 0; p < 4; ++p) {
      pc::ega_write(0, 0xA5, static_cast<std::uint8_t>(1 << p), 0xFF, pc::EgaFunction::replace);
      pc::ega_write(1, 0x5A, static_cast<std::uint8_t>(1 << p), 0xFF, pc::EgaFunction::replace);
    }
    put_image(3, 0, make_image(10, 1, [](int, int) { return 15; }), PutAction::replace);
    for (int p = 0; p < 4; ++p) {
      byte0[p] = pc::ega_read_plane(p, 0);
      byte1[p] = pc::ega_read_plane(p, 1);
    }
  });
  ASSERT_EQ(out.status, 0) << out.message;
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(byte0[p], (0xA5 & 0xE0) | 0x1F) << "plane " << p;
    EXPECT_EQ(byte1[p], 0xF8 | (0x5A & 0x07)) << "plane " << p;
  }
}

TEST(PutImage, TwoBitsAtSevenTouchBitZeroAndBitSevenOfTwoBytes) {
  std::array<std::uint8_t, 4> byte0{}, byte1{};
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    put_image(7, 0, make_image(2, 1, [](int, int) { return 15; }), PutAction::or_);
    for (int p = 0; p < 4; ++p) {
      byte0[p] = pc::ega_read_plane(p, 0);
      byte1[p] = pc::ega_read_plane(p, 1);
    }
  });
  ASSERT_EQ(out.status, 0) << out.message;
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(byte0[p], 0x01);
    EXPECT_EQ(byte1[p], 0x80);
  }
}

TEST(PutImage, XorTwiceRestoresTheScreen) {
  bool restored = false;
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    paint_screen(background);
    const auto before = pc::machine.video.planes;
    const ArrayDescriptor image = make_image(45, 30, picture);
    put_image(21, 17, image, PutAction::xor_);
    const bool changed = pc::machine.video.planes != before;
    put_image(21, 17, image, PutAction::xor_);
    restored = changed && pc::machine.video.planes == before;
  });
  ASSERT_EQ(out.status, 0) << out.message;
  EXPECT_TRUE(restored);
}

TEST(PutImage, InvertedReplaceTurnsFiveIntoTenWhateverWasThere) {
  std::vector<int> got;
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    paint_screen(background);
    put_image(0, 0, make_image(16, 1, [](int, int) { return 5; }), PutAction::inverted_replace);
    for (int x = 0; x < 16; ++x) got.push_back(pc::plane_get_pixel(x, 0));
  });
  ASSERT_EQ(out.status, 0) << out.message;
  EXPECT_EQ(got, std::vector<int>(16, 10));
}

TEST(PutImage, CountsFromTheViewportOriginAndMustFitTheViewport) {
  int corner = -1, beside = -1, far_corner = -1;
  std::int16_t last_x = 0, last_y = 0;
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    set_viewport(ViewportCorners{100, 50, 219, 149});
    put_image(0, 0, make_image(120, 100, [](int, int) { return 9; }), PutAction::xor_);
    corner = pc::plane_get_pixel(100, 50);
    beside = pc::plane_get_pixel(99, 50) | pc::plane_get_pixel(100, 49) | pc::plane_get_pixel(220, 149);
    far_corner = pc::plane_get_pixel(219, 149);
    last_x = viewport.last_x;
    last_y = viewport.last_y;
    put_image(1, 0, make_image(120, 100, [](int, int) { return 9; }), PutAction::xor_);  // one column too wide
  });
  EXPECT_EQ(corner, 9);
  EXPECT_EQ(far_corner, 9);
  EXPECT_EQ(beside, 0);
  EXPECT_EQ(last_x, 0);
  EXPECT_EQ(last_y, 0);
  EXPECT_EQ(out.status, 5);
}

TEST(PutImage, RoundsThePointHalfToEvenAndMayCountFromTheLastPoint) {
  std::vector<std::array<int, 2>> last;
  int relative_corner = -1;
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    const ArrayDescriptor dot = make_image(1, 1, [](int, int) { return 12; });
    put_image(0.5f, 1.5f, dot, PutAction::replace);
    last.push_back({viewport.last_x, viewport.last_y});
    put_image(2.5f, 3.5f, dot, PutAction::replace);
    last.push_back({viewport.last_x, viewport.last_y});
    put_image(10, -2, dot, static_cast<std::int16_t>(static_cast<int>(PutAction::replace) | put_relative));
    last.push_back({viewport.last_x, viewport.last_y});
    relative_corner = pc::plane_get_pixel(12, 2);
  });
  ASSERT_EQ(out.status, 0) << out.message;
  EXPECT_EQ(last, (std::vector<std::array<int, 2>>{{0, 2}, {2, 4}, {12, 2}}));
  EXPECT_EQ(relative_corner, 12);
}

struct FailureCase {
  const char* what;
  int w, h;
  float x, y;
  int action;
  int spare_elements;  // negative: the array holds fewer bytes than the header asks for
  unsigned error;
};

class PutImageFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PutImageFailure, RaisesItsErrorAndDrawsNothing) {
  const FailureCase c = GetParam();
  decltype(pc::machine.video.planes) before{};
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    paint_screen(background);
    before = pc::machine.video.planes;
    ArrayDescriptor image = make_image(c.w, c.h, picture, c.spare_elements > 0 ? c.spare_elements : 0);
    if (c.spare_elements < 0) {
      image.count -= static_cast<std::uint32_t>(-c.spare_elements);
      image.storage.resize(image.count * 4);
      image.bounds[0].upper = static_cast<std::int16_t>(image.count - 1);
    }
    statement(77);
    put_image(c.x, c.y, image, static_cast<std::int16_t>(c.action));
  });
  EXPECT_EQ(out.status, static_cast<int>(c.error)) << c.what;
  EXPECT_EQ(out.message, "Error " + std::to_string(c.error) + " at pgm-ctr: 77") << c.what;
  EXPECT_TRUE(pc::machine.video.planes == before) << c.what << ": the screen changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutImageFailure,
    testing::Values(FailureCase{"full screen one column right", 320, 200, 1, 0, 0, 0, 5},
                    FailureCase{"one row too low", 10, 10, 0, 191, 0, 0, 5},
                    FailureCase{"corner left of the screen", 10, 10, -1, 0, 0, 0, 5},
                    FailureCase{"corner below the screen", 1, 1, 0, 200, 0, 0, 5},
                    FailureCase{"x beyond 16 bits", 1, 1, 40000, 0, 0, 0, 6},
                    FailureCase{"y beyond 16 bits", 1, 1, 0, -32769, 0, 0, 6},
                    FailureCase{"header asks for more than the array holds", 64, 64, 0, 0, 0, -1, 5},
                    FailureCase{"action code 5", 8, 8, 0, 0, 5, 0, 5}));

TEST(PutImage, RefusesTextModeAndArraysWithoutElements) {
  const ProgramOutcome text = run([] { put_image(0, 0, make_image(1, 1, picture), PutAction::xor_); });
  EXPECT_EQ(text.status, 5);
  const ProgramOutcome none = run([] {
    set_screen_mode(7);
    put_image(0, 0, ArrayDescriptor{}, PutAction::xor_);
  });
  EXPECT_EQ(none.status, 5);
}

TEST(PutImage, EmptyImagesDrawNothing) {
  bool unchanged = false;
  const ProgramOutcome out = run([&] {
    set_screen_mode(7);
    paint_screen(background);
    const auto before = pc::machine.video.planes;
    put_image(5, 5, make_image(0, 10, picture), PutAction::replace);
    put_image(5, 5, make_image(10, 0, picture), PutAction::replace);
    put_image(0, 0, make_image(0, 60000, picture), PutAction::replace);  // no bytes to read
    unchanged = pc::machine.video.planes == before;
  });
  ASSERT_EQ(out.status, 0) << out.message;
  EXPECT_TRUE(unchanged);
}

TEST(ArrayElement, ChecksTheSubscriptAgainstTheBounds) {
  std::int32_t last = 0;
  const ProgramOutcome ok = run([&] {
    ArrayDescriptor a = dimension_array(0, 8000, 4);
    EXPECT_EQ(a.storage.size(), 32004u);
    store_int32(array_element(a, 8000), -123456789);
    store_int32(array_element(a, 0), 13107520);
    last = load_int32(array_element(a, 8000));
    EXPECT_EQ(a.storage[0], 0x40);  // 13107520 = 00C8 0140h, least significant byte first
    EXPECT_EQ(a.storage[2], 0xC8);
  });
  EXPECT_EQ(ok.status, 0) << ok.message;
  EXPECT_EQ(last, -123456789);

  for (const std::int16_t i : {std::int16_t{8001}, std::int16_t{-1}, std::int16_t{-32768}}) {
    const ProgramOutcome out = run([&] {
      ArrayDescriptor a = dimension_array(0, 8000, 4);
      array_element(a, i);
    });
    EXPECT_EQ(out.status, 9) << i;
  }
}

TEST(ArrayElement, RefusesArraysWithoutStorageAndOffsetsBeyondSixteenBits) {
  EXPECT_EQ(run([] {
              ArrayDescriptor none;
              none.bounds = {ArrayBounds{0, 10}};
              none.count = 11;
              array_element(none, 0);
            }).status,
            9);
  // Bounds that would put an element beyond 64 KB of storage.
  EXPECT_EQ(run([] {
              ArrayDescriptor wide;
              wide.has_storage = true;
              wide.storage.resize(16);
              wide.count = 20000;
              wide.bounds = {ArrayBounds{0, 19999}};
              array_element(wide, 16384);
            }).status,
            9);
  EXPECT_EQ(run([] { dimension_array(0, 16383, 4); }).status, 9);  // 65536 bytes
  EXPECT_EQ(run([] { dimension_array(-5, 16378, 4); }).status, 9);
  EXPECT_EQ(run([] { dimension_array(0, 16382, 4); }).status, 0);  // 65532 bytes
}

}  // namespace
}  // namespace vornake
