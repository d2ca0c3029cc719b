// SPDX-License-Identifier: GPL-2.0-or-later
// The note queue: the main flow appends tones, the clock handler takes them out.
#include "services/frame/frame.h"
#include "services/frame/memory.h"
#include "services/platform/clock.h"
#include "services/sound/sound.h"
#include "services/sound/sound_state.h"

namespace vornake {

SoundRecord sound_record;

namespace {

std::uint16_t advance(std::uint16_t position) {
  return static_cast<std::uint16_t>((position + sizeof(NoteEntry)) % note_queue_bytes);
}

// The queue's storage comes from the services' memory at the first tone of the run and stays.
void allocate_queue() {
  if (sound_record.queue_allocated) return;
  if (!take_service_memory(note_queue_bytes)) raise_error(7);
  sound_record.queue_allocated = true;
  sound_record.queue = NoteQueue{};
}

}  // namespace

void append_tone(std::uint16_t divisor, std::uint32_t length) {
  allocate_queue();
  SoundRecord& s = sound_record;
  NoteQueue& q = s.queue;

  pc::disable_interrupts();
  if (s.state == SoundState::released || s.state == SoundState::unset) {
    pc::enable_interrupts();
    take_timer();  // waits for the next clock tick with interrupts enabled
    pc::disable_interrupts();
  }
  if (s.state != SoundState::playing) {
    q.count = 0;
    q.write_position = 0;
    q.read_position = 0;
    s.sub_ticks_left = 1;  // the new tone starts at the next sub-tick
  }
  pc::enable_interrupts();

  while (q.count >= note_queue_entries) pc::wait_for_interrupt();

  pc::disable_interrupts();
  ++q.count;
  q.entries[q.write_position / sizeof(NoteEntry)] =
      NoteEntry{divisor, static_cast<std::uint16_t>(length & 0xFFFF), static_cast<std::uint16_t>(length >> 16), 0};
  q.write_position = advance(q.write_position);
  s.state = SoundState::playing;
  pc::enable_interrupts();
}

void next_tone() {
  SoundRecord& s = sound_record;
  NoteQueue& q = s.queue;
  if (q.count == 0) {
    s.state = SoundState::idle;
    s.idle_countdown = idle_clock_ticks;
    pc::timer_set_channel2(inaudible_divisor);
    return;
  }
  --q.count;
  const NoteEntry& e = q.entries[q.read_position / sizeof(NoteEntry)];
  q.read_position = advance(q.read_position);
  s.sub_ticks_left = static_cast<std::uint32_t>(e.length_low) | static_cast<std::uint32_t>(e.length_high) << 16;
  pc::timer_set_channel2(e.divisor < inaudible_divisor ? inaudible_divisor : e.divisor);
}

void wait_until_queue_empty() {
  pc::enable_interrupts();
  while (sound_record.state == SoundState::playing) pc::wait_for_interrupt();
}

}  // namespace vornake
