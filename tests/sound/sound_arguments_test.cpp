// SPDX-License-Identifier: GPL-2.0-or-later
// What `sound` makes of its arguments: the divisor and length stored in the queue, and the
// arguments it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/frame/memory.h"
#include "services/sound/sound.h"
#include "services/sound/sound_state.h"
#include "tests/sound/sound_fixture.h"

namespace vornake::sound_test {
namespace {

struct ToneCase {
  std::int16_t frequency;
  double duration;
  std::uint16_t divisor;
  std::uint32_t length;  // sub-ticks
};

TEST(SoundArguments, DivisorAndLengthAsQueued) {
  const ToneCase cases[] = {
      {37, 1, 32248, 32},
      {50, 0.1f, 23863, 3},  // the fanfare's single-precision 0.1
      {10000, 0.1, 119, 3},
      {32767, 1, 36, 32},
      {1000, 0.01, 1193, 1},
      {1000, 1.0 / 64, 1193, 1},  // 0.5 rounds to the even 0, which becomes 1
      {1000, 3.0 / 64, 1193, 2},  // 1.5 rounds to 2
      {1000, 5.0 / 64, 1193, 2},  // 2.5 rounds to 2
      {1000, 7.0 / 64, 1193, 4},  // 3.5 rounds to 4
      {440, 67108863, 2711, 2147483616u},
  };
  std::vector<NoteEntry> queued;
  const ProgramOutcome outcome = run_tones([&] {
    for (const ToneCase& c : cases) sound(c.frequency, c.duration);
    const NoteQueue& q = sound_record.queue;
    queued.assign(q.entries.begin(), q.entries.begin() + std::size(cases));
    sound(1000, 0);  // stop, so the program's end does not wait for the long tones
  });
  ASSERT_EQ(outcome.status, 0) << outcome.message;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << cases[i].frequency << " Hz, " << cases[i].duration << " ticks");
    EXPECT_EQ(queued[i].divisor, cases[i].divisor);
    EXPECT_EQ(queued[i].length_low | static_cast<std::uint32_t>(queued[i].length_high) << 16, cases[i].length);
    EXPECT_EQ(queued[i].spare, 0);
  }
}

TEST(SoundArguments, RefusedArgumentsChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::int16_t frequency;
    double duration;
    unsigned error;
  } cases[] = {
      {10, 0, 0},      // duration 0 never looks at the frequency
      {-5, -0.0, 0},   // -0 is 0
      {10, 1, 5},
      {36, 1, 5},
      {-1, 1, 5},      // 65535 Hz is negative as a signed 16-bit value
      {-32768, 1, 5},
      {50, -0.001, 5},
      {50, nan, 5},
      {50, inf, 5},
      {50, 67108864.5, 5},
      {10, nan, 5},    // the duration is checked first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.duration << " ticks");
    pc::MachineTime returned_at = 0;
    const ProgramOutcome outcome = run_tones([&] {
      sound(c.frequency, c.duration);
      returned_at = pc::machine_now();
    });
    EXPECT_EQ(outcome.status, static_cast<int>(c.error)) << outcome.message;
    EXPECT_TRUE(speaker().empty());
    EXPECT_EQ(sound_record.state, SoundState::released);
    if (c.error == 0) {
      EXPECT_EQ(returned_at, clock_tick);  // start_program's tick wait only
    }
  }
}

TEST(SoundArguments, LongestDurationQueuesAndLeavesOverflowPending) {
  SoundState state_after = SoundState::unset;
  std::uint32_t length = 0;
  const ProgramOutcome outcome = run_tones([&] {
    sound(440, 67108864);  // passes the range check; x 32 does not fit 32 bits
    state_after = sound_record.state;
    const NoteEntry& e = sound_record.queue.entries[0];
    length = e.length_low | static_cast<std::uint32_t>(e.length_high) << 16;
    sound(440, 0);
    check_pending_error();  // the end of the statement
  });
  EXPECT_EQ(outcome.status, 6);
  EXPECT_EQ(outcome.message, "Error 6");
  EXPECT_EQ(state_after, SoundState::playing);
  EXPECT_EQ(length, 0x80000000u);
}

TEST(SoundArguments, QueueStorageIsTakenOnceFromTheServicesMemory) {
  std::uint32_t before = 0, after_first = 0, after_second = 0;
  run_tones([&] {
    before = service_memory_free();
    sound(440, 0.1);
    after_first = service_memory_free();
    sound(440, 0);
    sound(440, 0.1);
    after_second = service_memory_free();
  });
  EXPECT_EQ(before - after_first, 256u);
  EXPECT_EQ(after_second, after_first);

  const ProgramOutcome outcome = run_tones([] {
    take_service_memory(service_memory_free());
    sound(440, 0.1);
  });
  EXPECT_EQ(outcome.status, 7);
  EXPECT_TRUE(speaker().empty());
  EXPECT_EQ(sound_record.state, SoundState::released);
}

}  // namespace
}  // namespace vornake::sound_test
