// SPDX-License-Identifier: GPL-2.0-or-later
// The error stop's message and where it lands, and the adapters start-up hands the display.
#include <gtest/gtest.h>

#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "services/text/text.h"
#include "setup/setup.h"
#include "tests/frame/test_support.h"
#include "title/title.h"

namespace vornake {
namespace {

ProgramOutcome run_main(const pc::MachineConfig& config, const ProgramRequirements& needs,
                        const std::function<void()>& body) {
  test::ScriptedHost host;
  pc::power_on(config, &host);
  return run_program(needs, [&] {
    start_program();
    body();
    end_program();
  });
}

TEST(ErrorStop, InAGraphicsModeRestoresTextMode3AndWritesOneLineBelowTheCursorRow) {
  const ProgramOutcome out = run_main(test::machine_with(), title::requirements, [] {
    set_screen_mode(9);
    locate(10, 5);
    statement(77);
    set_screen_mode(4);  // no such mode: error 5
  });
  EXPECT_EQ(out.status, 5);
  EXPECT_EQ(out.message, "Error 5 at pgm-ctr: 77");
  EXPECT_EQ(pc::video_get_mode(), 3);
  // The mode set cleared the screen; the message stands alone at the start of row 11.
  const test::TextScreen expected = test::TextScreen::filled(0x07).paint(11, 1, "Error 5 at pgm-ctr: 77", 0x07);
  const test::TextScreen actual = test::TextScreen::read();
  EXPECT_TRUE(actual == expected) << test::screen_difference(expected, actual);
  // No line break follows: the hardware cursor stands right after the text.
  EXPECT_EQ(pc::video_cursor_position(0), 10 << 8 | 22);
}

TEST(ErrorStop, DecimalFormPutsABlankSignBeforeEachNumber) {
  struct Case {
    unsigned number;
    std::uint32_t location;  // 0: no statement marked
    const char* message;
  };
  const Case cases[] = {
      {62, 1405, "Error 62 at pgm-ctr: 1405"},  // 25 characters
      {5, 0, "Error 5"},                         // no location known
      {256, 12, "Error 256"},                    // numbers from 256 on carry no location
      {255, 70000, "Error 255 at pgm-ctr: 70000"},
  };
  for (const Case& c : cases) {
    const ProgramOutcome out = run_main(test::machine_with(), setup::requirements, [&] {
      locate(3, 1);
      if (c.location) statement(c.location);
      raise_error(c.number);
    });
    EXPECT_EQ(out.message, c.message);
    // Text mode stays: the message is written one row below the cursor, over what was there.
    EXPECT_EQ(test::TextScreen::read().row_text(4).substr(0, out.message.size()), c.message);
  }
}

TEST(ErrorStop, CgaSnowSwitchOnAnEgaTakesItAsAPlainCgaSoTheEgaModesAreRefused) {
  pc::MachineConfig config = test::machine_with({"CGASNOWCHK=N"});
  config.adapter = pc::Adapter::ega;
  config.start_mode = 3;
  bool drawn = false;
  const ProgramOutcome out = run_main(config, title::requirements, [&] {
    statement(31);
    set_screen_mode(9);
    drawn = true;
  });
  EXPECT_EQ(machine_profile.adapter, AdapterClass::cga);
  EXPECT_FALSE(drawn);
  EXPECT_EQ(out.status, 5);
  EXPECT_EQ(out.message, "Error 5 at pgm-ctr: 31");
  EXPECT_EQ(pc::video_get_mode(), 3);
  // The text mode itself is fine on the CGA.
  EXPECT_EQ(run_main(config, setup::requirements, [] { set_screen_mode(0); }).status, 0);
}

TEST(ErrorStop, MonochromeAndHerculesStartInMode7AndRefuseTheEgaModes) {
  for (const pc::Adapter adapter : {pc::Adapter::mda, pc::Adapter::hercules}) {
    pc::MachineConfig config = test::machine_with();
    config.adapter = adapter;
    config.start_mode = 7;
    const ProgramOutcome text = run_main(config, setup::requirements, [] {
      EXPECT_EQ(display.current.bios_mode, 7);
      EXPECT_EQ(display.current.columns, 80);
      set_screen_mode(0);  // mode 0 on a monochrome card is BIOS mode 7 again
      set_colour(15, 1);
      locate(2, 3);
      print_string(ByteString::literal("Hallo"));
    });
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(test::TextScreen::read().row_text(2).substr(2, 5), "Hallo");
    EXPECT_EQ(test::TextScreen::read().at(2, 3) >> 8, 0x1F);
    EXPECT_EQ(pc::video_cursor_shape(), 0x0B0C);  // the monochrome shape is back at the end
    EXPECT_EQ(pc::machine.video.palette_registers, pc::bios_default_palette(7));  // no EGA palette loaded

    const ProgramOutcome graphics = run_main(config, title::requirements, [] {
      statement(12);
      set_screen_mode(9);
    });
    EXPECT_EQ(graphics.message, "Error 5 at pgm-ctr: 12");
    EXPECT_EQ(pc::video_get_mode(), 7);
  }
}

}  // namespace
}  // namespace vornake
