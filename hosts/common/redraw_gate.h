// SPDX-License-Identifier: GPL-2.0-or-later
// What a front end needs in order to redraw no more than it must: whether the picture itself
// (display memory, mode, visible page, cursor) or only the colours (palette registers, border)
// have changed since it last drew, and whether its next redraw is due at its rate. The window
// and the terminal use these, and so can any other way of showing the screen.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "services/platform/machine.h"

namespace vornake::host {

struct ScreenChanges {
  bool picture = false;  // the attribute indices must be read from display memory again
  bool colours = false;  // the colours changed: a kept index frame is coloured again
  bool any() const { return picture || colours; }
};

// The model's change counters as they were at the last redraw.
class ChangeWatch {
 public:
  ScreenChanges since_drawn() const {
    const auto& v = pc::machine.video;
    return {v.picture_changes != picture_, v.colour_changes != colours_};
  }
  void drawn() {
    picture_ = pc::machine.video.picture_changes;
    colours_ = pc::machine.video.colour_changes;
  }
  // Everything counts as changed at the next look (a new window, a resize).
  void forget() { picture_ = colours_ = ~std::uint64_t{0}; }

 private:
  std::uint64_t picture_ = ~std::uint64_t{0}, colours_ = ~std::uint64_t{0};
};

// At most one redraw per interval.
class RedrawRate {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RedrawRate(Clock::duration interval) : interval_(interval) {}
  bool due(Clock::time_point now) const { return now - last_ >= interval_; }
  Clock::time_point next() const { return last_ + interval_; }
  Clock::duration interval() const { return interval_; }
  void drawn(Clock::time_point now) { last_ = now; }

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
};

// How often an output that costs something per redraw (a terminal, where every changed cell
// is bytes through the terminal and its server) redraws: a change of the picture up to 60
// times a second, so every animation frame is seen; a change of the colours alone (a flash
// state) up to 20 times a second, as a terminal can show no faster anyway. The holds of the
// pacing are as long as the interval, so every flash state is still seen, for its interval.
struct RedrawIntervals {
  std::chrono::steady_clock::duration picture = std::chrono::microseconds(16667);
  std::chrono::steady_clock::duration colours = std::chrono::milliseconds(50);
  std::chrono::steady_clock::duration for_changes(const ScreenChanges& c) const { return c.picture ? picture : colours; }
};

// An output whose every redraw is bytes through a connection that may be slow or remote (a
// terminal): after a redraw of n bytes the next one waits until those bytes have had their
// time at `bytes_per_second`. Over any stretch of time that starts at a redraw, T long, at
// most bytes_per_second x T bytes go out, plus the redraw at its end.
class ByteRate {
 public:
  using Clock = std::chrono::steady_clock;
  explicit constexpr ByteRate(double bytes_per_second) : bytes_per_second_(bytes_per_second) {}
  void sent(Clock::time_point at, std::size_t bytes) {
    next_ = at + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(static_cast<double>(bytes) / bytes_per_second_));
  }
  // The earliest time of the next redraw.
  Clock::time_point next() const { return next_; }
  double bytes_per_second() const { return bytes_per_second_; }

 private:
  double bytes_per_second_;
  Clock::time_point next_{};
};

}  // namespace vornake::host
