// SPDX-License-Identifier: GPL-2.0-or-later
// The program frame's waits for the note queue: the normal end, the error stop, a stop with
// duration 0, and a stop from outside.
#include <gtest/gtest.h>

#include "services/sound/sound.h"
#include "services/sound/sound_state.h"
#include "tests/sound/sound_fixture.h"

namespace vornake::sound_test {
namespace {

constexpr pc::MachineTime t0 = 2 * clock_tick;  // where the first tone's timer take lands

void expect_timer_given_back() {
  EXPECT_EQ(sound_record.state, SoundState::released);
  EXPECT_EQ(pc::machine.timer.channel0_count, 65536u);
  EXPECT_EQ(pc::clock_vector(), &pc::bios_clock_handler);
  EXPECT_EQ(pc::port61_read() & 3, 0);
  ASSERT_FALSE(speaker().empty());
  EXPECT_FALSE(speaker().back().on);
}

TEST(SoundFrame, EndWaitsForEveryQueuedTone) {
  const ProgramOutcome outcome = run_tones([] {
    for (int i = 0; i < 32; ++i) sound(static_cast<std::int16_t>(200 + 10 * i), 0.1);
  });
  EXPECT_EQ(outcome.status, 0);
  const pc::MachineTime last_tone_end = t0 + (1 + 32 * 3) * sub_tick;
  ASSERT_GE(speaker().size(), 2u);
  EXPECT_EQ(speaker()[speaker().size() - 2].time, last_tone_end);  // the inaudible divisor
  // Then the release waits for the next tick and switches the speaker off there.
  EXPECT_EQ(speaker().back().time, t0 + 4 * clock_tick);
  EXPECT_EQ(pc::machine_now(), t0 + 4 * clock_tick);
  expect_timer_given_back();
}

TEST(SoundFrame, EndWithoutTonesDoesNotWaitForATick) {
  const ProgramOutcome outcome = run_tones([] {});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(pc::machine_now(), clock_tick);  // only start_program's wait for the next tick
  EXPECT_TRUE(speaker().empty());
}

TEST(SoundFrame, ErrorMessageIsWrittenAfterTheLastTone) {
  TimedHost host;
  const ProgramOutcome outcome = run_tones(
      [] {
        for (int i = 0; i < 10; ++i) sound(880, 0.5);
        statement(42);
        sound(10, 1);  // error 5
      },
      &host);
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.message, "Error 5 at pgm-ctr: 42");
  const pc::MachineTime last_tone_end = t0 + (1 + 10 * 16) * sub_tick;
  ASSERT_FALSE(host.text_times.empty());
  for (pc::MachineTime t : host.text_times) EXPECT_GE(t, last_tone_end);
  expect_timer_given_back();
}

TEST(SoundFrame, DurationZeroStopsAtTheNextTickAndDropsTheQueue) {
  pc::MachineTime stopped_at = 0;
  const ProgramOutcome outcome = run_tones([&] {
    for (int i = 0; i < 5; ++i) sound(500, 1);  // 5 clock ticks of tones
    sound(500, 0);
    stopped_at = pc::machine_now();
    EXPECT_EQ(sound_record.state, SoundState::released);
    sound(600, 0.1);  // a fresh start: the timer is taken again, the queue is empty
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(stopped_at, t0 + clock_tick);  // the queue played on until the tick
  const auto& tl = speaker();
  ASSERT_EQ(tl.size(), 7u);
  EXPECT_EQ(tl[1].divisor, 2386);
  EXPECT_EQ(tl[2].time, t0 + clock_tick);
  EXPECT_FALSE(tl[2].on);
  EXPECT_EQ(tl[3].time, t0 + 2 * clock_tick);  // taken again on the following tick
  EXPECT_EQ(tl[4].divisor, 1988);
  EXPECT_EQ(tl[5].time, tl[4].time + 3 * sub_tick);  // only the new tone played
  expect_timer_given_back();
}

// A host that ends the run from outside after a while, like a window being closed.
class StoppingHost : public TimedHost {
 public:
  void wait_until(pc::MachineTime until) override {
    if (until > 3 * clock_tick) throw pc::HostStop{120, "stopped"};
    TimedHost::wait_until(until);
  }
};

TEST(SoundFrame, StopFromOutsideGivesTheTimerBackAtOnce) {
  StoppingHost host;
  const ProgramOutcome outcome = run_tones(
      [] {
        for (int i = 0; i < 40; ++i) sound(300, 0.5);
      },
      &host);
  EXPECT_TRUE(outcome.host_stop);
  EXPECT_LE(pc::machine_now(), 3 * clock_tick);
  expect_timer_given_back();
}

}  // namespace
}  // namespace vornake::sound_test
