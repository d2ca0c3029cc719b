// SPDX-License-Identifier: GPL-2.0-or-later
// Live playback: the host's turns and the audio device's callbacks interleaved on a simulated
// real clock, and the device itself opened through SDL where it can be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "hosts/common/audio_live.h"
#include "hosts/common/audio_output.h"
#include "services/sound/sound.h"
#include "tests/sound/sound_fixture.h"

namespace vornake::host {
namespace {

constexpr double units_per_ms = pc::timer_input_hz / 1000.0;
constexpr std::size_t callback_samples = 512;

// The fanfare's speaker timeline, as the note queue plays it.
const std::vector<pc::SpeakerEvent>& fanfare() {
  static const std::vector<pc::SpeakerEvent> timeline = [] {
    sound_test::run_tones([] {
      for (int x = 1; x <= 200; ++x) sound(static_cast<std::int16_t>(50 * x), 0.1f);
    });
    return pc::machine.timer.speaker_timeline;
  }();
  return timeline;
}

// Machine time follows a simulated real clock. The host takes turns at the given intervals
// (cycled), each turn seeing the events recorded up to then; the device asks for 512 samples
// whenever it has played the last 512.
struct Playback {
  explicit Playback(std::vector<pc::SpeakerEvent> run) : all(std::move(run)) {}

  // From `stall_at_ms` on, the host takes no turn for `stall_ms`; or, with `leap` set, machine
  // time leaps that far ahead of the real clock there instead.
  void play(pc::MachineTime until, const std::vector<double>& turn_ms, double stall_at_ms = -1, double stall_ms = 0,
            bool leap = false) {
    const double callback_every = static_cast<double>(callback_samples) * nominal_units_per_sample;
    std::size_t turn = 0;
    while (true) {
      if (next_turn <= next_callback) {
        if (next_turn > static_cast<double>(until)) break;
        host_turn(static_cast<pc::MachineTime>(next_turn + leap_by));
        double gap = turn_ms[turn++ % turn_ms.size()];
        if (stall_at_ms >= 0 && next_turn >= stall_at_ms * units_per_ms) {
          if (leap)
            leap_by = stall_ms * units_per_ms;
          else
            gap += stall_ms;
          stall_at_ms = -1;
        }
        next_turn += gap * units_per_ms;
      } else {
        callback();
        lag_ms.push_back((static_cast<double>(known) - feed.render_time()) / units_per_ms);
        next_callback += callback_every;
      }
    }
  }

  void host_turn(pc::MachineTime now) {
    while (next_event < all.size() && all[next_event].time <= now) seen.push_back(all[next_event++]);
    feed.update(seen, now);
    known = now;
  }

  void callback() {
    out.resize(out.size() + callback_samples);
    feed.fill(out.data() + out.size() - callback_samples, callback_samples);
  }

  // The host ends the run: what is left plays out. Returns the callbacks it took.
  int finish(pc::MachineTime now) {
    host_turn(now);
    feed.finish(seen, now);
    int callbacks = 0;
    while (!feed.drained() && callbacks < 100) {
      callback();
      ++callbacks;
    }
    return callbacks;
  }

  std::vector<pc::SpeakerEvent> all, seen;
  std::size_t next_event = 0;
  LiveSpeakerFeed feed{false};
  std::vector<float> out;
  std::vector<double> lag_ms;
  double next_turn = 0, next_callback = 0, leap_by = 0;
  pc::MachineTime known = 0;
};

TEST(LiveAudio, PlaysWhatTheRecordingHolds) {
  // Regular host turns: the live sound is the recording's, sample for sample, 50 ms late.
  const auto& run = fanfare();
  Playback p(run);
  const pc::MachineTime end = run.back().time + 20000;
  p.play(end, {10});
  EXPECT_EQ(p.feed.late_events(), 0u);

  SpeakerRenderer recording(false, -LiveSpeakerFeed::default_latency_seconds * pc::timer_input_hz);
  for (const auto& e : run) recording.add(e);
  std::vector<float> expected(p.out.size());
  recording.render(expected.data(), expected.size());
  double worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(double(p.out[i]) - expected[i]));
  EXPECT_LT(worst, 1e-5);
}

TEST(LiveAudio, KeepsItsDistanceBehindIrregularHostTurns) {
  std::vector<pc::SpeakerEvent> run;
  for (int i = 0; i < 400; ++i)  // 4 s of 10 ms tones
    run.push_back({static_cast<pc::MachineTime>(100000 + i * 11932), static_cast<std::uint16_t>(400 + 7 * i), true});
  Playback p(run);
  p.play(run.back().time + 100000, {16, 4, 31, 9, 22, 17});
  EXPECT_EQ(p.feed.late_events(), 0u);
  for (std::size_t i = 10; i < p.lag_ms.size(); ++i) {
    ASSERT_GT(p.lag_ms[i], 5) << "callback " << i;
    ASSERT_LT(p.lag_ms[i], 90) << "callback " << i;
  }
}

TEST(LiveAudio, CatchesUpAfterTheHostStalls) {
  std::vector<pc::SpeakerEvent> run;
  for (int i = 0; i < 300; ++i)
    run.push_back({static_cast<pc::MachineTime>(50000 + i * 11932), static_cast<std::uint16_t>(600 + 3 * i), true});
  Playback p(run);
  p.play(run.back().time, {10}, 1000, 400);  // no turn for 0.4 s from 1 s on
  ASSERT_GT(p.lag_ms.size(), 200u);
  // Some while after the stall the distance behind machine time is what it was before.
  const auto mean_lag = [&](std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += p.lag_ms[i];
    return sum / static_cast<double>(to - from);
  };
  const std::size_t n = p.lag_ms.size();
  EXPECT_NEAR(mean_lag(n - 60, n), mean_lag(20, 80), 2.0);
  const int callbacks = p.finish(run.back().time + 1000);
  EXPECT_TRUE(p.feed.drained());
  EXPECT_LT(callbacks, 40);  // the latency, the fade and the high-pass settling: well under 0.5 s
  for (std::size_t i = p.out.size() - 256; i < p.out.size(); ++i) ASSERT_LT(std::abs(p.out[i]), 1e-3f);
}

TEST(LiveAudio, SkipsAheadWhenMachineTimeLeapsAhead) {
  std::vector<pc::SpeakerEvent> run;
  for (int i = 0; i < 300; ++i)
    run.push_back({static_cast<pc::MachineTime>(50000 + i * 11932), static_cast<std::uint16_t>(600 + 3 * i), true});
  Playback p(run);
  p.play(run.back().time - 600000, {10}, 1000, 300, true);  // 0.3 s ahead of the real clock from 1 s on
  const std::size_t n = p.lag_ms.size();
  ASSERT_GT(n, 200u);
  double before = 0, after = 0;
  for (std::size_t i = 20; i < 80; ++i) before += p.lag_ms[i] / 60;
  for (std::size_t i = n - 60; i < n; ++i) after += p.lag_ms[i] / 60;
  // Skipped forward rather than lagging 0.3 s behind; within the tolerance it does not steer.
  EXPECT_NEAR(after, before, 12.0);
}

TEST(LiveAudio, SilentUntilTheFirstTurnAndAfterTheEnd) {
  Playback p(fanfare());
  p.callback();
  for (float v : p.out) ASSERT_EQ(v, 0.0f);
  p.play(300000, {10});
  const int callbacks = p.finish(310000);  // cut short in the middle of the sweep
  EXPECT_TRUE(p.feed.drained());
  EXPECT_LT(callbacks, 40);  // the latency, the fade and the high-pass settling: well under 0.5 s
  for (std::size_t i = p.out.size() - 256; i < p.out.size(); ++i) ASSERT_LT(std::abs(p.out[i]), 1e-3f);
}

TEST(LiveAudio, WithoutADeviceTheRunGoesOnSilently) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  const auto audio = open_live_audio(false);
  const std::string notice = testing::internal::GetCapturedStderr();
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(audio, nullptr);
  EXPECT_NE(notice.find("audio:"), std::string::npos);
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1);
}

// The sound library's own complaints while it probes (a dozen lines when there is no card) never
// reach standard error: one notice of ours at most, whether a device is there or not.
TEST(LiveAudio, ProbingTheSoundLibraryLeavesAtMostOneLineOnStandardError) {
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  testing::internal::CaptureStderr();
  auto audio = open_live_audio(false);
  if (audio) audio->finish(pc::machine_now());
  audio.reset();
  const std::string notice = testing::internal::GetCapturedStderr();
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_LE(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
  if (!notice.empty()) {
    EXPECT_EQ(notice.rfind("audio: ", 0), 0u) << notice;
  }
}

TEST(LiveAudio, DeviceOpensPlaysAndCloses) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that consumes samples at the real rate
  testing::internal::CaptureStderr();
  auto audio = open_live_audio(true);
  const std::string notice = testing::internal::GetCapturedStderr();
  ::unsetenv("SDL_AUDIODRIVER");
  if (!audio) GTEST_SKIP() << "no audio device in this build: " << notice;
  sound_test::run_tones([] { sound(440, 0.5); });
  for (pc::MachineTime t = 0; t < pc::machine_now(); t += 10000) audio->update(t);
  audio->finish(pc::machine_now());  // returns once played out, or after a bounded wait
  audio.reset();
}

}  // namespace
}  // namespace vornake::host
