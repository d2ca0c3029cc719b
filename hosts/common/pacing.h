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

#include "services/platform/host_port.h"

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
