// SPDX-License-Identifier: GPL-2.0-or-later
// How the window paces the drawing and where it puts the picture. The model draws far faster
// than an EGA could; at the points where something complete is on the screen the window shows
// it and holds it for some display refreshes, so the opening can be watched:
//   - before a rectangle fill (the wipe between two animation frames): one refresh, so every
//     frame of the widening and narrowing passes is seen, whole;
//   - after each palette load: one refresh, so every state of a flash is seen;
//   - a run of lines without a wipe that is longer than an animation frame (the final fan's
//     1280 lines) builds up: one refresh per `lines_per_refresh` lines beyond the frame's
//     length, about six tenths of a second for the fan.
// The speed factor divides the holds: at 2 only every second wipe is held for a refresh.
#pragma once
#include <algorithm>
#include <chrono>

#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::host {

inline constexpr double lines_per_refresh = 32;
// The longest animation frame: 64 pairs of lines between two wipes.
inline constexpr int frame_lines = 128;

class Pacer {
 public:
  explicit Pacer(double speed) : speed_(speed) {}

  // How many refreshes to hold the screen for at this point: 0 means go on drawing.
  int refreshes_at(pc::PacePoint point) {
    if (!(speed_ > 0)) return 0;
    if (point == pc::PacePoint::area_fill) lines_since_wipe_ = 0;
    if (point == pc::PacePoint::line_drawn && ++lines_since_wipe_ <= frame_lines) return 0;
    credit_ += weight(point) / speed_;
    if (credit_ < 1) return 0;
    const int whole = static_cast<int>(credit_);
    credit_ -= whole;
    return whole;
  }

 private:
  static double weight(pc::PacePoint point) {
    switch (point) {
      case pc::PacePoint::area_fill: return 1;
      case pc::PacePoint::palette_loaded: return 1;
      case pc::PacePoint::line_drawn: return 1 / lines_per_refresh;
      case pc::PacePoint::text_written: return 0;
      case pc::PacePoint::mode_set: return 0;
      case pc::PacePoint::batch_line: return 0;
      case pc::PacePoint::file_block: return 0;
    }
    return 0;
  }

  double speed_;
  double credit_ = 0;
  int lines_since_wipe_ = 0;
};

// Display refreshes per second of the modelled adapter.
inline int refresh_rate_of(pc::Adapter adapter) {
  switch (adapter) {
    case pc::Adapter::vga: return 70;
    case pc::Adapter::ega:
    case pc::Adapter::ega_mono:
    case pc::Adapter::cga: return 60;
    case pc::Adapter::mda:
    case pc::Adapter::hercules: return 50;
  }
  return 60;
}

// The paced clock (key_script.h, clock:paced): a hold of `refreshes` display refreshes of a
// modelled adapter of `rate` refreshes a second that starts at `now` ends at the refresh
// `refreshes` after the first one at or after `now`, where a --record-video recording's hold
// ends too (refresh k comes at ceil(k * 1193182 / rate)).
inline pc::MachineTime refresh_instant(std::uint64_t k, int rate) {
  const auto r = static_cast<std::uint64_t>(rate);
  return (k * pc::timer_input_hz + r - 1) / r;
}
inline pc::MachineTime hold_end(pc::MachineTime now, int refreshes, int rate) {
  std::uint64_t k = now * static_cast<std::uint64_t>(rate) / pc::timer_input_hz;
  while (refresh_instant(k, rate) < now) ++k;
  while (k > 0 && refresh_instant(k - 1, rate) >= now) --k;
  return refresh_instant(k + static_cast<std::uint64_t>(std::max(refreshes, 0)), rate);
}
// What a poll that finds nothing and a batch line cost on the paced clock, as on the
// headless host.
inline constexpr pc::MachineTime paced_poll_cost = pc::timer_input_hz / 1000;  // 1 ms
inline constexpr pc::MachineTime paced_batch_line_cost = pc::timer_input_hz / 1000;

// A live host on the paced clock sleeps only once machine time is this far ahead of the real
// clock: a program polling an empty keyboard costs a millisecond of machine time a poll, and a
// sleep for each would wake the process a thousand times a second.
inline constexpr auto paced_sleep_threshold = std::chrono::milliseconds(8);

// A live host on the paced clock: the real clock follows machine time, at `speed` (0: no
// waiting at all). due() is the real time at which machine time `t` is to be reached; a host
// that has fallen behind by more than `slack` starts counting afresh from where it is, so it
// does not rush to make up for it.
class PacedRealTime {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PacedRealTime(double speed) : speed_(speed) {}
  void start(Clock::time_point now, pc::MachineTime t) {
    origin_real_ = now;
    origin_machine_ = t;
    started_ = true;
  }
  bool waits() const { return speed_ > 0; }
  Clock::time_point due(pc::MachineTime t, Clock::time_point now) {
    if (!started_) start(now, t);
    const auto at = real_of(t);
    if (now - at > slack) {
      start(now, t);
      return now;
    }
    return at;
  }

 private:
  static constexpr auto slack = std::chrono::milliseconds(100);
  Clock::time_point real_of(pc::MachineTime t) const {
    const double s = pc::machine_time_to_seconds(t > origin_machine_ ? t - origin_machine_ : 0) / speed_;
    return origin_real_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }
  double speed_;
  bool started_ = false;
  Clock::time_point origin_real_{};
  pc::MachineTime origin_machine_ = 0;
};

struct PictureRect {
  int x, y, w, h;
  bool operator==(const PictureRect&) const = default;
};

// Where a picture of `src_w` x `src_h` pixels goes in an output of `out_w` x `out_h`, centred.
// As a monitor of the time showed it, every mode fills a 4:3 area, as large as fits; with
// square pixels it is scaled by the largest whole factor that fits (scaled down, keeping its
// shape, only when even one pixel per pixel does not fit).
inline PictureRect place_picture(int out_w, int out_h, int src_w, int src_h, bool square_pixels) {
  int w = 0, h = 0;
  if (square_pixels) {
    const int k = std::min(out_w / src_w, out_h / src_h);
    if (k >= 1) {
      w = src_w * k;
      h = src_h * k;
    } else if (static_cast<long>(out_w) * src_h <= static_cast<long>(out_h) * src_w) {
      w = out_w;
      h = static_cast<int>(static_cast<long>(out_w) * src_h / src_w);
    } else {
      h = out_h;
      w = static_cast<int>(static_cast<long>(out_h) * src_w / src_h);
    }
  } else if (static_cast<long>(out_w) * 3 <= static_cast<long>(out_h) * 4) {
    w = out_w;
    h = static_cast<int>(static_cast<long>(out_w) * 3 / 4);
  } else {
    h = out_h;
    w = static_cast<int>(static_cast<long>(out_h) * 4 / 3);
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

}  // namespace vornake::host
