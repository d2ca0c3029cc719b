// SPDX-License-Identifier: GPL-2.0-or-later
// The recording of a whole run: the fanfare played through the note queue, written as a WAV
// file and measured back from its samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/common/audio_output.h"
#include "services/sound/sound.h"
#include "tests/sound/sound_fixture.h"

namespace vornake::host {
namespace {

struct Wav {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0, bits = 0;
  std::vector<float> samples;
};

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

Wav read_wav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
  Wav w;
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return w;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
  w.channels = static_cast<std::uint16_t>(le(b, 22, 2));
  w.rate = le(b, 24, 4);
  w.bits = static_cast<std::uint16_t>(le(b, 34, 2));
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  const std::uint32_t bytes = le(b, 40, 4);
  EXPECT_EQ(bytes, b.size() - 44);
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    w.samples.push_back(static_cast<float>(static_cast<std::int16_t>(le(b, i, 2))) / 32767.0f);
  return w;
}

double sample_at(pc::MachineTime t) { return static_cast<double>(t) * 48000.0 / 1193182.0; }

// Mean frequency from the sign changes strictly inside [from, to) samples.
double measured_hz(const std::vector<float>& s, double from, double to, int* crossings = nullptr) {
  std::vector<double> at;
  for (auto i = static_cast<std::size_t>(from) + 1; i + 1 < static_cast<std::size_t>(to); ++i)
    if ((s[i] < 0) != (s[i + 1] < 0)) at.push_back(static_cast<double>(i) + s[i] / (s[i] - s[i + 1]));
  if (crossings) *crossings = static_cast<int>(at.size());
  if (at.size() < 3) return 0;
  return (static_cast<double>(at.size()) - 1) / (2 * (at.back() - at.front())) * 48000.0;
}

TEST(SpeakerWav, FanfareSegmentsPlayTheirDivisors) {
  using namespace sound_test;
  run_tones([] {
    for (int x = 1; x <= 200; ++x) sound(static_cast<std::int16_t>(50 * x), 0.1f);
  });
  const auto timeline = pc::machine.timer.speaker_timeline;
  const pc::MachineTime end = pc::machine_now();
  const auto path = std::filesystem::path(testing::TempDir()) / "fanfare.wav";
  write_speaker_wav(path.string(), timeline, end, false);
  const Wav w = read_wav(path);
  std::filesystem::remove(path);
  EXPECT_EQ(w.rate, 48000u);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.samples.size(), (end * 48000 + 1193181) / 1193182);

  // Every tone of 1 kHz and above has enough half-cycles in its 5.15 ms to be measured.
  int measured = 0;
  for (std::size_t i = 1; i + 1 < timeline.size(); ++i) {
    const auto& e = timeline[i];
    const double hz = 1193182.0 / e.divisor;
    if (e.divisor == 36 || hz < 1000) continue;
    const double from = sample_at(e.time), to = sample_at(timeline[i + 1].time);
    int crossings = 0;
    const double got = measured_hz(w.samples, from + 2, to - 2, &crossings);
    EXPECT_NEAR(got, hz, hz * 0.02 + 20) << "tone at " << e.time << " with divisor " << e.divisor;
    // A tone boundary exact to the sample: no fewer half-cycles than fit between the boundaries.
    const double half_cycles = (to - from - 4) / (48000.0 / hz / 2);
    EXPECT_GE(crossings, static_cast<int>(half_cycles) - 1);
    EXPECT_LE(crossings, static_cast<int>(half_cycles) + 1);
    ++measured;
  }
  EXPECT_GT(measured, 150);

  // After the sweep the speaker holds the inaudible divisor 36 until it is switched off: silence.
  const double sweep_end = sample_at(timeline[timeline.size() - 2].time);
  ASSERT_EQ(timeline[timeline.size() - 2].divisor, 36);
  // (What is left is the high-pass letting go of the last tones' slight offset: a few
  // thousandths, fading slowly, with no oscillation in it.)
  float loudest = 0, largest_step = 0;
  for (auto i = static_cast<std::size_t>(sweep_end + 60); i + 1 < w.samples.size(); ++i) {
    loudest = std::max(loudest, std::abs(w.samples[i]));
    largest_step = std::max(largest_step, std::abs(w.samples[i + 1] - w.samples[i]));
  }
  EXPECT_LT(loudest, 0.005f);
  EXPECT_LE(largest_step, 1.5f / 32767);
}

TEST(SpeakerWav, UnwritablePathIsReported) {
  EXPECT_THROW(write_speaker_wav("/nonexistent-folder/x.wav", {}, 1000, false), std::runtime_error);
}

}  // namespace
}  // namespace vornake::host
