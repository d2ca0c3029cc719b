// SPDX-License-Identifier: GPL-2.0-or-later
// The sound service's own state: the note queue, the sound state byte and the counters of the
// clock handler. Shared by the sources of services/sound/ (and read by its tests).
#pragma once
#include <array>
#include <cstdint>

#include "services/platform/machine.h"

namespace vornake {

enum class SoundState : std::uint8_t {
  unset,     // before start_program has reset the sound
  released,  // normal clock rate, the start-up clock handler, speaker off
  idle,      // clock sped up and hooked, queue empty, speaker at the inaudible divisor 36
  playing,   // clock sped up and hooked, a tone sounding or waiting in the queue
};

// One queue entry: 8 bytes, the length stored low word then high word, and a spare word.
struct NoteEntry {
  std::uint16_t divisor;
  std::uint16_t length_low;
  std::uint16_t length_high;
  std::uint16_t spare;  // 0 for every tone `sound` makes
};
static_assert(sizeof(NoteEntry) == 8);

inline constexpr unsigned note_queue_entries = 32;
inline constexpr unsigned note_queue_bytes = note_queue_entries * sizeof(NoteEntry);  // 256

struct NoteQueue {
  std::array<NoteEntry, note_queue_entries> entries{};
  std::uint16_t write_position = 0;  // byte offset 0..248, advancing by 8, wrapping at 256
  std::uint16_t read_position = 0;
  std::uint8_t count = 0;  // waiting entries 0..32
};

// The clock runs 32 times faster while the timer is taken: one sub-tick is 2048 timer counts.
inline constexpr std::uint32_t sub_tick_count = 2048;
inline constexpr std::uint8_t sub_ticks_per_clock_tick = 32;
inline constexpr std::uint16_t inaudible_divisor = 36;  // about 33 kHz
inline constexpr std::uint8_t idle_clock_ticks = 2;

struct SoundRecord {
  SoundState state = SoundState::unset;
  bool queue_allocated = false;  // its 256 bytes taken from the services' memory at the first tone
  NoteQueue queue;
  std::uint32_t sub_ticks_left = 0;  // of the current tone
  std::uint8_t sub_ticks_until_previous = sub_ticks_per_clock_tick;
  std::uint8_t idle_countdown = 0;  // clock ticks
  pc::InterruptHandler startup_clock_handler = nullptr;
};

extern SoundRecord sound_record;

// Appends a tone of `length` sub-ticks with channel 2 `divisor` (allocating the queue and
// taking the timer as needed); waits while the queue is full.
void append_tone(std::uint16_t divisor, std::uint32_t length);
// The clock handler's step to the next queued tone (or to idle when the queue is empty).
void next_tone();

// Speeds the clock up and hooks it; waits for the next clock tick first.
void take_timer();
// The clock interrupt while the timer is taken (every sub-tick).
void sound_clock_handler();
// The hardware side of a release: speaker off, normal rate, start-up handler, state released.
// Runs with interrupts disabled (by the caller or, in the clock handler, by the processor).
void give_timer_back();

}  // namespace vornake
