// SPDX-License-Identifier: GPL-2.0-or-later
// When tones play and when `sound` returns, read from machine time and the speaker timeline.
#include <gtest/gtest.h>

#include <cmath>

#include "services/sound/sound.h"
#include "services/sound/sound_state.h"
#include "tests/sound/sound_fixture.h"

namespace vornake::sound_test {
namespace {

pc::SpeakerEvent on(pc::MachineTime t, std::uint16_t divisor) { return {t, divisor, true}; }

void expect_timeline(const std::vector<pc::SpeakerEvent>& expected) {
  const auto& got = speaker();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "event " << i);
    EXPECT_EQ(got[i].time, expected[i].time);
    EXPECT_EQ(got[i].divisor, expected[i].divisor);
    EXPECT_EQ(got[i].on, expected[i].on);
  }
}

TEST(SoundTiming, FirstToneWaitsForTheNextClockTick) {
  pc::MachineTime returned_at = 0;
  run_tones([&] {
    pc::advance_clock_to(clock_tick + 5000);  // some way into the tick after start_program's
    sound(50, 0.1f);
    returned_at = pc::machine_now();
  });
  const pc::MachineTime t0 = 2 * clock_tick;
  EXPECT_EQ(returned_at, t0);
  ASSERT_GE(speaker().size(), 3u);
  EXPECT_EQ(speaker()[0].time, t0);  // speaker on at the inaudible divisor
  EXPECT_EQ(speaker()[0].divisor, 36);
  EXPECT_EQ(speaker()[1].time, t0 + sub_tick);  // the tone starts at the first sub-tick
  EXPECT_EQ(speaker()[1].divisor, 23863);
  EXPECT_EQ(speaker()[2].time, t0 + 4 * sub_tick);  // and lasts 3 sub-ticks, not 0.1 tick
}

TEST(SoundTiming, QueueBlocksTheCallerOnlyWhenFull) {
  std::vector<pc::MachineTime> returns;
  run_tones([&] {
    for (int i = 1; i <= 36; ++i) {
      sound(static_cast<std::int16_t>(100 * i), 0.1);
      returns.push_back(pc::machine_now());
    }
  });
  const pc::MachineTime t0 = 2 * clock_tick;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(returns[i], t0) << "call " << i + 1;
  // The 33rd waits until the first tone leaves the queue at the first sub-tick; each later
  // call waits until the tone before it has finished.
  EXPECT_EQ(returns[32], t0 + sub_tick);
  EXPECT_EQ(returns[33], t0 + 4 * sub_tick);
  EXPECT_EQ(returns[34], t0 + 7 * sub_tick);
  EXPECT_EQ(returns[35], t0 + 10 * sub_tick);
}

TEST(SoundTiming, FanfareTimeline) {
  std::vector<pc::MachineTime> returns;
  std::uint8_t queued_after_loop = 0;
  pc::MachineTime speaker_off_seen = 0;
  run_tones([&] {
    for (int x = 1; x <= 200; ++x) {
      sound(static_cast<std::int16_t>(std::nearbyint(50.0f * static_cast<float>(x))), 0.1f);
      returns.push_back(pc::machine_now());
    }
    queued_after_loop = sound_record.queue.count;
    // The caller goes on with other work while the sweep finishes; half a second later the
    // timer has been given back by the clock handler.
    pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 2);
    speaker_off_seen = sound_record.state == SoundState::released ? pc::machine_now() : 0;
  });
  const pc::MachineTime t0 = 2 * clock_tick;
  EXPECT_EQ(queued_after_loop, 32);
  EXPECT_NE(speaker_off_seen, 0u);
  EXPECT_EQ(returns[31], t0);
  EXPECT_EQ(returns[199], t0 + (1 + 3 * (199 - 32)) * sub_tick);

  std::vector<pc::SpeakerEvent> expected{on(t0, 36)};
  for (int k = 0; k < 200; ++k) {
    // Near the top neighbouring frequencies share a divisor (9950 and 10000 Hz both give 119);
    // reloading the same count changes nothing the speaker plays.
    const auto divisor = static_cast<std::uint16_t>(1193182 / (50 * (k + 1)));
    if (divisor != expected.back().divisor) expected.push_back(on(t0 + (1 + 3 * k) * sub_tick, divisor));
  }
  const pc::MachineTime sweep_end = t0 + 601 * sub_tick;  // 600 sub-ticks of sound
  expected.push_back(on(sweep_end, 36));
  // The idle countdown of 2 clock ticks ends at the second tick boundary after the sweep.
  expected.push_back({t0 + 20 * clock_tick, 36, false});
  expect_timeline(expected);
  const pc::MachineTime silent_on = speaker().back().time - sweep_end;
  EXPECT_GT(silent_on, clock_tick);
  EXPECT_LE(silent_on, 2 * clock_tick);
  EXPECT_EQ(pc::machine.timer.channel0_count, 65536u);
  EXPECT_EQ(pc::clock_vector(), &pc::bios_clock_handler);
}

TEST(SoundTiming, SlowCallerLeavesSilentGapsAndTimerIsTakenAgainAfterRelease) {
  run_tones([&] {
    sound(1000, 0.1);
    pc::advance_clock_to(pc::machine_now() + 10 * sub_tick + 100);
    sound(2000, 0.1);  // the queue ran dry: idle, the timer is still taken
    pc::advance_clock_to(pc::machine_now() + 5 * clock_tick);
    sound(3000, 0.1);  // released meanwhile: the timer is taken again on a tick boundary
  });
  const pc::MachineTime t0 = 2 * clock_tick;
  const pc::MachineTime second = t0 + 11 * sub_tick;  // the sub-tick after the call
  const pc::MachineTime third = t0 + 6 * clock_tick;  // the tick after the call
  expect_timeline({on(t0, 36), on(t0 + sub_tick, 1193), on(t0 + 4 * sub_tick, 36), on(second, 596),
                   on(second + 3 * sub_tick, 36), {t0 + 2 * clock_tick, 36, false},
                   on(third, 36), on(third + sub_tick, 397), on(third + 4 * sub_tick, 36),
                   {third + clock_tick, 36, false}});
  // The last release is end_program's, at the tick after the queue ran dry.
}

TEST(SoundTiming, ClockKeepsTheTimeOfDayWhileSpedUp) {
  std::uint32_t ticks_before = 0, ticks_after = 0;
  run_tones([&] {
    ticks_before = pc::bios_tick_count();
    for (int i = 0; i < 20; ++i) sound(440, 2);  // 40 ticks of sound
    wait_until_queue_empty();
    ticks_after = pc::bios_tick_count();
  });
  EXPECT_EQ(pc::machine_now(), 43 * clock_tick);
  EXPECT_EQ(ticks_after - ticks_before, 41u);  // the tick the timer was taken on, then 40
}

}  // namespace
}  // namespace vornake::sound_test
