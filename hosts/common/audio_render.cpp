// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/audio_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace vornake::host {
namespace {

constexpr int half_width = SpeakerRenderer::step_half_width;
constexpr int table_steps = 256;  // table entries per sample of the step shape
constexpr double cutoff_hz = 19500;
constexpr double kaiser_beta = 9;  // about 90 dB of stop-band attenuation
// Channel 2 counts below this make a tone above 20 kHz: nothing of it is audible, and its
// fundamental lies above what the step filter lets through.
constexpr std::uint32_t lowest_audible_divisor = 60;
constexpr int fade_samples = 48;  // 1 ms
constexpr double amplitude = 0.45;
constexpr double dc_corner_hz = 5;

double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The band-limited unit step: the running integral of a Kaiser-windowed sinc low-pass, from 0
// at -half_width samples to 1 at +half_width, sampled table_steps times per sample.
const std::vector<float>& step_shape() {
  static const std::vector<float> table = [] {
    const int n = 2 * half_width * table_steps;
    const double fc = cutoff_hz / audio_sample_rate;  // cycles per sample
    std::vector<double> kernel(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
      const double x = static_cast<double>(i) / table_steps - half_width;
      const double sinc = x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
      const double r = x / half_width;
      const double window = bessel_i0(kaiser_beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel_i0(kaiser_beta);
      kernel[static_cast<std::size_t>(i)] = sinc * window;
    }
    std::vector<double> integral(kernel.size(), 0.0);
    for (std::size_t i = 1; i < kernel.size(); ++i) integral[i] = integral[i - 1] + (kernel[i - 1] + kernel[i]) / 2;
    std::vector<float> t(kernel.size() + 1);
    for (std::size_t i = 0; i < integral.size(); ++i) t[i] = static_cast<float>(integral[i] / integral.back());
    t.back() = 1;  // guard for the interpolation at the very end
    return t;
  }();
  return table;
}

Biquad rbj(double f0, double q, double gain_db, int kind) {  // 0 low-pass, 1 high-pass, 2 peak
  const double w0 = 2 * std::numbers::pi * f0 / audio_sample_rate;
  const double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
  double b0, b1, b2, a0, a1 = -2 * c, a2;
  if (kind == 0) {
    b0 = b2 = (1 - c) / 2;
    b1 = 1 - c;
    a0 = 1 + alpha;
    a2 = 1 - alpha;
  } else if (kind == 1) {
    b0 = b2 = (1 + c) / 2;
    b1 = -(1 + c);
    a0 = 1 + alpha;
    a2 = 1 - alpha;
  } else {
    const double a = std::pow(10.0, gain_db / 40);
    b0 = 1 + alpha * a;
    b1 = -2 * c;
    b2 = 1 - alpha * a;
    a0 = 1 + alpha / a;
    a2 = 1 - alpha / a;
  }
  Biquad f;
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
  return f;
}

}  // namespace

SpeakerRenderer::SpeakerRenderer(bool speaker_filter, double start_time)
    : time_(start_time), base_time_(start_time), horizon_(start_time), speaker_filter_(speaker_filter) {
  step_shape();  // built once, before any audio thread needs it
  // A cone of a few centimetres in a metal case: little below a few hundred hertz, a broad
  // resonance near 3 kHz, and not much above 7 kHz.
  speaker_ = {rbj(350, 0.707, 0, 1), rbj(2800, 1.4, 9, 2), rbj(6500, 0.8, 0, 0)};
}

void SpeakerRenderer::add(const pc::SpeakerEvent& event) {
  if (static_cast<double>(event.time) < horizon_) ++late_events_;
  events_.push_back(event);
}

bool SpeakerRenderer::silent() const {
  // Silent once the high-pass has let go of the last tone's level too.
  return events_.empty() && !audible_ && fade_ == 0 && fades_.empty() && std::abs(dc_y1_) < 1e-4;
}

void SpeakerRenderer::restart_wave(std::uint32_t divisor, double at) {
  // The new count starts a fresh half-cycle at the moment it is loaded and keeps the output
  // level, so a tone boundary adds no edge of its own.
  divisor_ = divisor;
  high_half_ = static_cast<double>((divisor + 1) / 2);  // mode 3: an odd count is high one count longer
  low_half_ = static_cast<double>(divisor / 2);
  next_edge_ = at + (level_ > 0 ? high_half_ : low_half_);
  running_ = true;
}

void SpeakerRenderer::apply(const pc::SpeakerEvent& event, double at) {
  const std::uint32_t divisor = event.divisor == 0 ? 65536u : event.divisor;
  const bool audible = event.on && divisor >= lowest_audible_divisor;
  if (audible) {
    if (!audible_ || !running_ || divisor != divisor_) restart_wave(divisor, at);
    if (!audible_) fades_.emplace_back(at, true);
  } else if (audible_) {
    fades_.emplace_back(at, false);
    // The wave goes on under the fade-out and stops once it is silent.
    run_until_ = at + (fade_samples + 2 * half_width + 2) * nominal_units_per_sample;
  }
  audible_ = audible;
}

void SpeakerRenderer::add_step(double at, float height) {
  // Offset of the step from the next sample, in samples: steps are placed half_width samples
  // ahead, so it lies in [half_width - 1, half_width); a late one is moved up to that.
  const double d = std::max((at - time_) / units_per_sample_, static_cast<double>(half_width - 1));
  const double u0 = (half_width - d) * table_steps;  // table position for the next sample
  const auto i0 = static_cast<std::size_t>(u0);
  const auto f = static_cast<float>(u0 - static_cast<double>(i0));
  const std::vector<float>& shape = step_shape();
  for (int j = 0; j < 2 * half_width; ++j) {
    const std::size_t i = i0 + static_cast<std::size_t>(j) * table_steps;
    const float v = shape[i] + f * (shape[i + 1] - shape[i]);
    partial_[(index_ + static_cast<std::size_t>(j)) & ring_mask] += height * v;
  }
  whole_[(index_ + 2 * half_width) & ring_mask] += height;
}

void SpeakerRenderer::steps_before(double horizon) {
  constexpr double never = std::numeric_limits<double>::infinity();
  for (;;) {
    const double event_at = events_.empty() ? never : std::max(static_cast<double>(events_.front().time), horizon_);
    const double edge_at = running_ ? next_edge_ : never;
    if (std::min(event_at, edge_at) >= horizon) break;
    if (event_at <= edge_at) {
      apply(events_.front(), event_at);
      events_.pop_front();
      continue;
    }
    add_step(edge_at, static_cast<float>(-2 * level_));
    level_ = -level_;
    next_edge_ += level_ > 0 ? high_half_ : low_half_;
    if (!audible_ && next_edge_ >= run_until_) running_ = false;
  }
  horizon_ = std::max(horizon_, horizon);
}

float SpeakerRenderer::finish_sample(float wave) {
  while (!fades_.empty() && fades_.front().first <= time_) {
    fading_in_ = fades_.front().second;
    fades_.pop_front();
  }
  if (fading_in_ && fade_ < 1) fade_ = std::min(1.0, fade_ + 1.0 / fade_samples);
  if (!fading_in_ && fade_ > 0) fade_ = std::max(0.0, fade_ - 1.0 / fade_samples);
  const double gain = fade_ >= 1 ? 1.0 : fade_ <= 0 ? 0.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * fade_);
  const double x = amplitude * gain * wave;
  // One-pole high-pass at 5 Hz: takes out the level a held half-cycle leaves.
  static const double pole = std::exp(-2 * std::numbers::pi * dc_corner_hz / audio_sample_rate);
  double y = x - dc_x1_ + pole * dc_y1_;
  dc_x1_ = x;
  dc_y1_ = y;
  if (speaker_filter_) {
    for (Biquad& b : speaker_) y = b.run(y);
    y *= 0.45;
  }
  return static_cast<float>(y);
}

void SpeakerRenderer::render(float* out, std::size_t count, double units_per_sample) {
  if (units_per_sample != units_per_sample_) {
    base_time_ = time_;
    base_index_ = index_;
    units_per_sample_ = units_per_sample;
  }
  for (std::size_t n = 0; n < count; ++n) {
    steps_before(time_ + half_width * units_per_sample_);
    const std::size_t at = index_ & ring_mask;
    settled_ += whole_[at];
    whole_[at] = 0;
    const float wave = settled_ + partial_[at];
    partial_[at] = 0;
    out[n] = finish_sample(wave);
    ++index_;
    // Counted from a base rather than summed, so long recordings keep their times exact.
    time_ = base_time_ + static_cast<double>(index_ - base_index_) * units_per_sample_;
  }
}

void SpeakerRenderer::jump_to(double t) {
  while (!events_.empty() && static_cast<double>(events_.front().time) < t) {
    apply(events_.front(), t);
    events_.pop_front();
  }
  fades_.clear();
  partial_.fill(0);
  whole_.fill(0);
  settled_ = static_cast<float>(level_);
  time_ = t;
  base_time_ = t;
  base_index_ = index_;
  horizon_ = t;
  fade_ = 0;
  fading_in_ = audible_;
  if (audible_)
    restart_wave(divisor_, t);
  else
    running_ = false;
}

}  // namespace vornake::host
