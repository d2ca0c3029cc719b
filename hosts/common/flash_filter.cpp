// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/flash_filter.h"

#include "services/platform/clock.h"
#include "services/platform/video_bios.h"

namespace vornake::host {
namespace {

// `percent` of the way from `from` to `to`, channel by channel.
std::uint32_t mix(std::uint32_t from, std::uint32_t to, int percent) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>(from >> shift & 0xFF), b = static_cast<int>(to >> shift & 0xFF);
    out |= static_cast<std::uint32_t>(a + (b - a) * percent / 100) << shift;
  }
  return out;
}

}  // namespace

std::uint32_t FlashFilter::wanted(pc::MachineTime now) const {
  if (actual_ == settled_ || now - actual_since_ >= settle_time) return actual_;
  return mix(settled_, actual_, contrast_percent);
}

pc::ShownColours FlashFilter::shown(pc::MachineTime now, const pc::ShownColours& actual, std::uint8_t bios_mode,
                                    bool graphics) {
  if (!gentle_) return actual;
  graphics_ = graphics;
  if (!started_ || bios_mode != mode_ || !graphics) {
    // A mode set is no flash: the new mode's background is the settled one, shown at once.
    started_ = true;
    mode_ = bios_mode;
    settled_ = actual_ = wanted_ = shown_ = actual[0];
    actual_since_ = shown_since_ = now;
    return actual;
  }
  if (actual[0] != actual_) {
    actual_ = actual[0];
    actual_since_ = now;
  }
  if (now - actual_since_ >= settle_time) settled_ = actual_;
  wanted_ = wanted(now);
  if (wanted_ != shown_ && now - shown_since_ >= min_hold) {
    shown_ = wanted_;
    shown_since_ = now;
  }
  pc::ShownColours out = actual;
  out[0] = shown_;
  return out;
}

pc::ShownColours FlashFilter::shown_now() {
  const pc::BiosModeGeometry& g = pc::current_geometry();
  return shown(pc::machine_now(), pc::shown_colours(), g.mode, g.graphics);
}

pc::ShownColours render_visible_screen_through(FlashFilter& filter, pc::RgbFrame& out, bool blink_phase_on) {
  if (!filter.gentle()) {
    pc::render_visible_screen(out, blink_phase_on);
    return pc::shown_colours();
  }
  const pc::ShownColours colours = filter.shown_now();
  pc::IndexFrame indices;
  pc::render_visible_indices(indices, blink_phase_on);
  pc::colour_index_frame(indices, colours, out);
  return colours;
}

}  // namespace vornake::host
