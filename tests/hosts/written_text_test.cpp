// SPDX-License-Identifier: GPL-2.0-or-later
// The text the title wrote, as the hosts read it for showing as text: the two captions at the
// opening's key wait and nothing on the title picture, though the opening's fills read back as
// full blocks and the picture's border as a double line.
#include "hosts/common/written_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "title/title.h"

namespace vornake {
namespace {

struct Taken {
  std::vector<std::string> rows;  // written_text_row of each row
  int written_cells = 0;          // cells with a character other than a blank
  int block_or_line_read_back = 0;  // cells that read back as a block or a double line
};

// Takes the text at the first key wait of each graphics mode (the captions in 640x350, the
// picture in 320x200) and presses a key there.
class TextHost final : public pc::HostPort {
 public:
  void keyboard_idle() override {
    const std::uint8_t mode = pc::machine.video.bios_mode;
    if ((mode == 0x10 && !captions) || (mode == 0x0D && !picture)) {
      (mode == 0x10 ? captions : picture) = take();
      pc::keyboard_push('x', 0x2D);
    }
    pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
  }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint) override {}

  std::optional<Taken> captions, picture;

 private:
  static Taken take() {
    Taken t;
    const pc::BiosModeGeometry& g = pc::current_geometry();
    for (int r = 0; r < g.rows; ++r) {
      t.rows.push_back(host::written_text_row(r));
      for (int c = 0; c < g.columns; ++c) {
        const std::uint8_t ch = host::written_character(r, c);
        if (ch != 0 && ch != ' ') ++t.written_cells;
        const auto read = pc::video_read_char_at(pc::video_visible_page(), r, c) & 0xFF;
        if (read == 0xDB || read == 0xCD) ++t.block_or_line_read_back;
      }
    }
    return t;
  }
};

TEST(WrittenText, TheTitleWroteItsCaptionsAndNothingOnThePicture) {
  const std::filesystem::path disk = std::filesystem::path(VORNAKE_SOURCE_DIR) / "disk";
  if (!std::filesystem::exists(disk / "Titel.dat")) GTEST_SKIP() << "the distribution disk has no Titel.dat yet";
  TextHost host;
  pc::MachineConfig config;
  config.current_directory = disk.string();
  pc::power_on(config, &host);
  const ProgramOutcome outcome = run_program(title::requirements, title::title_main);
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  ASSERT_TRUE(host.captions && host.picture);

  struct Case {
    const char* label;
    const Taken& taken;
    std::vector<std::string> rows;  // the rows with text; every other row is empty
    int written_cells;
  };
  const Case cases[] = {
      {"the captions", *host.captions,
       {"", "", "", "", "         DALVORIEN - SOFTWARE", "", "              Pr\u00e4sentiert"}, 18 + 11},
      // The key that ended the captions was printed there in colour 0: it shows nothing.
      {"the picture", *host.picture, {}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.taken.rows.size(), 25u) << c.label;
    for (std::size_t r = 0; r < 25; ++r)
      EXPECT_EQ(c.taken.rows[r], r < c.rows.size() ? c.rows[r] : "") << c.label << ", row " << r;
    EXPECT_EQ(c.taken.written_cells, c.written_cells) << c.label;
    EXPECT_GT(c.taken.block_or_line_read_back, 20) << c.label << ": the fills and lines that only look like glyphs";
  }
}

}  // namespace
}  // namespace vornake
