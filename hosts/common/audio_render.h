// SPDX-License-Identifier: GPL-2.0-or-later
// Turning the speaker timeline (machine time, channel 2 divisor, speaker on or off) into
// samples: a square wave of 1193182 / divisor Hz whose every edge, tone boundary and switch is
// placed at its exact machine time. Each edge is drawn as a band-limited step (an integrated
// windowed sinc), so high tones do not fold back into the audible band; tones above 20 kHz,
// such as the idle divisor 36, are silence. Sound fades in and out over a millisecond where it
// starts and stops, and a high-pass removes any DC.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "services/platform/machine.h"

namespace vornake::host {

inline constexpr unsigned audio_sample_rate = 48000;
inline constexpr double nominal_units_per_sample = static_cast<double>(pc::timer_input_hz) / audio_sample_rate;

// A sample in -1..1 as a 16-bit PCM value.
inline std::int16_t to_pcm16(float sample) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

// Second-order filter section (direct form I).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

class SpeakerRenderer {
 public:
  // Half the width of the band-limited step in samples; a step is spread over twice this.
  static constexpr int step_half_width = 16;

  explicit SpeakerRenderer(bool speaker_filter = false, double start_time = 0);

  // Adds the next change of the speaker. Events come in time order; one that lies before what
  // has already been rendered takes effect at once.
  void add(const pc::SpeakerEvent& event);
  // Renders the next `count` samples, `units_per_sample` machine-time units apart (the nominal
  // rate unless a live player is keeping pace with a clock of its own).
  void render(float* out, std::size_t count, double units_per_sample = nominal_units_per_sample);
  // Machine time of the next sample.
  double time() const { return time_; }
  // Continues at machine time `t` without rendering what lies before it; the sound there
  // fades in.
  void jump_to(double t);
  // No event is waiting, and the output has faded to silence and settled at rest.
  bool silent() const;
  // Events that came after their moment had begun to be rendered (live playback fell behind).
  std::uint64_t late_events() const { return late_events_; }

 private:
  static constexpr std::size_t ring_size = 128;  // more than two step widths
  static constexpr std::size_t ring_mask = ring_size - 1;

  void steps_before(double horizon);
  void apply(const pc::SpeakerEvent& event, double at);
  void restart_wave(std::uint32_t divisor, double at);
  void add_step(double at, float height);
  float finish_sample(float wave);

  std::deque<pc::SpeakerEvent> events_;
  std::uint64_t late_events_ = 0;
  std::deque<std::pair<double, bool>> fades_;  // time, sound on

  // The square wave.
  bool audible_ = false;  // the speaker plays a tone below 20 kHz
  bool running_ = false;  // edges are being made (audible, or fading out)
  int level_ = 1;         // +1 in the high half-cycle, -1 in the low one
  std::uint32_t divisor_ = 0;
  double high_half_ = 0, low_half_ = 0;  // machine-time units
  double next_edge_ = 0;
  double run_until_ = 0;  // a silent wave stops here, after its fade-out

  // Band-limited steps: partial step shapes per sample, and whole steps that start counting at a
  // sample, both in a ring indexed by the absolute sample number.
  std::array<float, ring_size> partial_{};
  std::array<float, ring_size> whole_{};
  float settled_ = 1;  // sum of the whole steps so far, starting at the high level
  std::uint64_t index_ = 0;
  double time_ = 0;
  double base_time_ = 0;  // time_ is base_time_ + (index_ - base_index_) samples
  std::uint64_t base_index_ = 0;
  double horizon_ = 0;  // steps before this machine time have been placed
  double units_per_sample_ = nominal_units_per_sample;

  // Fades, high-pass and the optional speaker colouring.
  bool fading_in_ = false;
  double fade_ = 0;  // 0 silent .. 1 full
  double dc_x1_ = 0, dc_y1_ = 0;
  bool speaker_filter_;
  std::array<Biquad, 3> speaker_{};
};

}  // namespace vornake::host
