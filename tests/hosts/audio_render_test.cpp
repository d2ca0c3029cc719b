// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker renderer, judged from its samples: pitch and tone boundaries from the zero
// crossings, aliasing from the spectrum, silence where the speaker is off or inaudible.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "hosts/common/audio_render.h"

namespace vornake::host {
namespace {

constexpr double units_per_sample = nominal_units_per_sample;

std::vector<float> render(const std::vector<pc::SpeakerEvent>& timeline, std::size_t samples, bool filter = false) {
  SpeakerRenderer r(filter);
  for (const auto& e : timeline) r.add(e);
  std::vector<float> out(samples);
  r.render(out.data(), out.size());
  return out;
}

double sample_at(pc::MachineTime t) { return static_cast<double>(t) / units_per_sample; }

// Sample positions (fractional, by linear interpolation) where the signal changes sign.
std::vector<double> zero_crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  std::vector<double> at;
  for (std::size_t i = from; i + 1 < to; ++i)
    if ((s[i] < 0) != (s[i + 1] < 0)) at.push_back(static_cast<double>(i) + s[i] / (s[i] - s[i + 1]));
  return at;
}

// Frequency from the crossings inside [from, to): half a period between neighbours.
double measured_hz(const std::vector<float>& s, double from, double to) {
  const auto c = zero_crossings(s, static_cast<std::size_t>(from) + 1, static_cast<std::size_t>(to));
  if (c.size() < 3) return 0;
  return (static_cast<double>(c.size()) - 1) / (2 * (c.back() - c.front())) * audio_sample_rate;
}

// Magnitude spectrum of `n` samples from `from` under a Blackman-Harris window.
std::vector<double> spectrum(const std::vector<float>& s, std::size_t from, std::size_t n) {
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double p = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    x[i] = s[from + i] * w;
  }
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const auto w = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const auto a = x[i + k], b = x[i + k + len / 2] * wk;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
  std::vector<double> mag(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(x[i]);
  return mag;
}

double db(double ratio) { return 20 * std::log10(ratio); }

TEST(SpeakerRenderer, HighSquareFoldsNothingBackIntoTheAudibleBand) {
  // 10 kHz (divisor 119): its 5th, 9th, 13th ... partials lie above 24 kHz and would fold to
  // 2.1, 5.7, 1.6 ... kHz if the edges were not band-limited.
  const auto s = render({{0, 119, true}}, 40000);
  const std::size_t n = 16384;
  const auto mag = spectrum(s, 8000, n);
  const double bin_hz = static_cast<double>(audio_sample_rate) / n;
  double fundamental = 0, below_8k = 0;
  for (std::size_t i = 0; i < mag.size(); ++i) {
    const double hz = static_cast<double>(i) * bin_hz;
    if (std::abs(hz - 1193182.0 / 119) < 30) fundamental = std::max(fundamental, mag[i]);
    if (hz > 30 && hz < 8000) below_8k = std::max(below_8k, mag[i]);
  }
  EXPECT_LT(db(below_8k / fundamental), -70) << "strongest partial below 8 kHz";
}

TEST(SpeakerRenderer, InaudibleDivisorAndSpeakerOffAreSilence) {
  // The speaker on at divisor 36 (33 kHz), as between tones, and switched off and on again.
  const auto s = render({{0, 36, true}, {20000, 36, false}, {40000, 50, true}, {60000, 36, true}}, 4000);
  for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], 0.0f) << "sample " << i;
}

TEST(SpeakerRenderer, ToneBoundariesAreExact) {
  // 1000 Hz (divisor 1193) from t0, 2998 Hz (divisor 398) from t1, silence from t2.
  const pc::MachineTime t0 = 5000, t1 = t0 + 40 * 2048, t2 = t1 + 40 * 2048;
  const auto s = render({{t0, 1193, true}, {t1, 398, true}, {t2, 36, true}}, 12000);
  const double s0 = sample_at(t0), s1 = sample_at(t1), s2 = sample_at(t2);
  EXPECT_NEAR(measured_hz(s, s0 + 1, s1 - 1), 1193182.0 / 1193, 1.0);
  EXPECT_NEAR(measured_hz(s, s1 + 1, s2 - 1), 1193182.0 / 398, 3.0);

  // Each half-cycle starts at its exact machine time: the first edge of each tone comes one
  // half-period (of that tone) after its start, the level being kept across the boundary.
  const auto c0 = zero_crossings(s, static_cast<std::size_t>(s0), static_cast<std::size_t>(s1));
  ASSERT_FALSE(c0.empty());
  EXPECT_NEAR(c0.front(), sample_at(t0 + 597), 0.05);
  // 80 sub-ticks of 1000 Hz ... the boundary falls in a half-cycle; the next edge is 199 later.
  const auto last_before = zero_crossings(s, static_cast<std::size_t>(s0), static_cast<std::size_t>(s1) + 1).back();
  const auto c1 = zero_crossings(s, static_cast<std::size_t>(last_before) + 2, static_cast<std::size_t>(s2));
  ASSERT_FALSE(c1.empty());
  EXPECT_LT(last_before, s1);
  EXPECT_NEAR(c1.front(), sample_at(t1 + 199), 0.05);

  // After t2 the output fades within a millisecond and stays at rest.
  for (std::size_t i = static_cast<std::size_t>(s2 + 60); i < s.size(); ++i) ASSERT_LT(std::abs(s[i]), 2e-3f) << i;
}

TEST(SpeakerRenderer, StartsAndStopsWithoutClicksOrOffset) {
  // A 100 Hz tone (half-cycles of 240 samples) switched on, and off with the speaker gate in
  // the middle of a high half-cycle. Held at its level, the output would jump by the whole
  // amplitude at both ends; it fades instead, and is centred on zero.
  const pc::MachineTime on = 10000, off = on + 20 * 11931 + 2000;
  const auto s = render({{on, 11931, true}, {off, 11931, false}}, 20000);
  const auto start = static_cast<std::size_t>(sample_at(on)), stop = static_cast<std::size_t>(sample_at(off));
  double peak = 0, mean = 0;
  for (std::size_t i = start + 4800; i < start + 4800 + 4 * 480; ++i) {  // four whole periods, 0.1 s in
    peak = std::max(peak, static_cast<double>(std::abs(s[i])));
    mean += s[i];
  }
  mean /= 4 * 480;
  EXPECT_GT(peak, 0.4);
  EXPECT_LT(std::abs(mean), 0.01 * peak);
  const auto largest_jump = [&](std::size_t from, std::size_t to) {
    double j = 0;
    for (std::size_t i = from; i < to; ++i) j = std::max(j, static_cast<double>(std::abs(s[i + 1] - s[i])));
    return j;
  };
  EXPECT_LT(largest_jump(start - 10, start + 100), 0.05 * peak);
  EXPECT_LT(largest_jump(stop - 10, stop + 100), 0.05 * peak);
  for (std::size_t i = stop + 50; i < s.size(); ++i) ASSERT_LT(std::abs(s[i]), 0.01 * peak) << i;
}

TEST(SpeakerRenderer, SpeakerFilterTakesTheBassAway) {
  const auto rms = [](const std::vector<float>& s) {
    double sum = 0;
    for (std::size_t i = 4800; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - 4800));
  };
  const std::vector<pc::SpeakerEvent> low{{0, 11931, true}}, mid{{0, 398, true}};  // 100 Hz, 3 kHz
  EXPECT_NEAR(rms(render(low, 24000)) / rms(render(mid, 24000)), 1.0, 0.05);
  EXPECT_LT(rms(render(low, 24000, true)) / rms(render(mid, 24000, true)), 0.5);
  for (float v : render(mid, 24000, true)) ASSERT_LT(std::abs(v), 1.0f);
}

}  // namespace
}  // namespace vornake::host
