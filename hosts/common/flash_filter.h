// SPDX-License-Identifier: GPL-2.0-or-later
// The gentle flash (--gentle-flash): which colours a host shows at a given machine time, so
// that full-screen flashes come at most three times a second and at a lower contrast, for
// people sensitive to flashing. The programs and the model run exactly as without it; only
// what the window, the terminal and the snapshots show is changed.
//
// A full-screen flash is a change of the background: attribute 0 in the graphics modes, the
// colour around and behind every drawing (the title flashes it between black and light grey).
// With the filter on:
//   - the background shown changes at most once every 350 ms (at most three changes in any
//     second); a change that comes sooner is held back and shown when that time is up, and
//     only the latest colour counts;
//   - a background that differs from the settled one (the colour in force for a second or
//     more, or since the mode was set) is shown only 40 % of the way from the settled colour,
//     so the swing of a flash is well under half of its full contrast. A colour that stays for
//     a second becomes the settled one and is then shown as it is.
// The other 15 attributes are shown as they are; text modes are left alone.
#pragma once
#include <cstdint>

#include "services/platform/machine.h"
#include "services/platform/screen_render.h"

namespace vornake::host {

class FlashFilter {
 public:
  static constexpr pc::MachineTime min_hold = pc::machine_time_from_ms(350);
  static constexpr pc::MachineTime settle_time = pc::machine_time_from_ms(1000);
  static constexpr int contrast_percent = 40;

  explicit FlashFilter(bool gentle = false) : gentle_(gentle) {}
  bool gentle() const { return gentle_; }

  // The colours to show at machine time `now`, when the model's 16 attribute colours are
  // `actual` in BIOS mode `bios_mode` of kind `graphics`. Without the filter: `actual`.
  pc::ShownColours shown(pc::MachineTime now, const pc::ShownColours& actual, std::uint8_t bios_mode, bool graphics);
  // The same for the model as it is now.
  pc::ShownColours shown_now();
  // True while the background shown is not the model's: it will change with no change in the
  // model (a held change, or a settle to come), so a host should ask again later.
  bool holding() const { return gentle_ && graphics_ && shown_ != actual_; }

 private:
  std::uint32_t wanted(pc::MachineTime now) const;

  bool gentle_;
  bool started_ = false;
  bool graphics_ = false;
  std::uint8_t mode_ = 0xFF;
  std::uint32_t settled_ = 0;     // the background in force for a while
  std::uint32_t actual_ = 0;      // the model's background at the last call
  pc::MachineTime actual_since_ = 0;
  std::uint32_t wanted_ = 0;      // what the background shown should become
  std::uint32_t shown_ = 0;       // the background shown
  pc::MachineTime shown_since_ = 0;
};

// The visible page as pc::render_visible_screen draws it, in the colours `filter` shows now;
// returns those colours.
pc::ShownColours render_visible_screen_through(FlashFilter& filter, pc::RgbFrame& out, bool blink_phase_on = true);

}  // namespace vornake::host
