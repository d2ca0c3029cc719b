// SPDX-License-Identifier: GPL-2.0-or-later
// Taking the timer for sound (channel 0 at 32 times the clock rate, the clock interrupt hooked),
// the clock handler that plays the queue, and giving the timer back.
#include "services/platform/clock.h"
#include "services/sound/sound.h"
#include "services/sound/sound_state.h"

namespace vornake {
namespace {

constexpr std::uint8_t speaker_bits = 0x03;  // port 61h: channel 2 gate and speaker data

pc::InterruptHandler previous_handler() {
  return sound_record.startup_clock_handler ? sound_record.startup_clock_handler : &pc::bios_clock_handler;
}

// Every 32nd sub-tick the interrupt goes on to the start-up handler, which counts the BIOS clock
// tick and acknowledges the interrupt controller itself. The other sub-ticks are acknowledged
// here (end of interrupt to port 20h, which the model does not need).
void pass_to_previous_handler() {
  sound_record.sub_ticks_until_previous = sub_ticks_per_clock_tick;
  previous_handler()();
}

}  // namespace

void take_timer() {
  pc::enable_interrupts();
  pc::wait_for_clock_tick_change();  // the sped-up clock starts on a tick boundary
  pc::disable_interrupts();
  pc::timer_set_channel0(sub_tick_count);
  pc::timer_set_channel2(inaudible_divisor);
  pc::port61_write(static_cast<std::uint8_t>(pc::port61_read() | speaker_bits));
  pc::set_clock_vector(&sound_clock_handler);
  sound_record.state = SoundState::idle;
  sound_record.sub_ticks_until_previous = sub_ticks_per_clock_tick;
  pc::enable_interrupts();
}

void sound_clock_handler() {
  SoundRecord& s = sound_record;
  if (s.state == SoundState::playing) {
    if (--s.sub_ticks_left == 0) next_tone();
    if (--s.sub_ticks_until_previous == 0) pass_to_previous_handler();
    return;
  }
  if (--s.sub_ticks_until_previous != 0) return;
  if (s.idle_countdown > 0) --s.idle_countdown;
  if (s.idle_countdown == 0) give_timer_back();
  pass_to_previous_handler();
}

void give_timer_back() {
  pc::port61_write(static_cast<std::uint8_t>(pc::port61_read() & ~speaker_bits));
  pc::timer_set_channel0(0);  // 65536: the normal clock rate
  pc::set_clock_vector(previous_handler());
  sound_record.state = SoundState::released;
  sound_record.queue = NoteQueue{};  // what was still queued is dropped
}

void release_timer(bool wait_for_tick) {
  if (sound_record.state == SoundState::released) return;
  if (wait_for_tick) {
    pc::enable_interrupts();
    pc::wait_for_clock_tick_change();  // the queue keeps playing meanwhile
  }
  pc::disable_interrupts();
  give_timer_back();
  pc::enable_interrupts();
}

void reset_sound() {
  // The clock handler found at start-up is the one in the vector now, unless a run before this
  // one was stopped with the timer still taken.
  const pc::InterruptHandler current = pc::clock_vector();
  if (current != &sound_clock_handler && current != nullptr) sound_record.startup_clock_handler = current;
  sound_record.state = SoundState::unset;
  sound_record.sub_ticks_until_previous = sub_ticks_per_clock_tick;
  sound_record.idle_countdown = 0;
  sound_record.sub_ticks_left = 0;
  sound_record.queue_allocated = false;  // the services' memory was set up anew at start-up
  release_timer(true);
}

}  // namespace vornake
