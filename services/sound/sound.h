// SPDX-License-Identifier: GPL-2.0-or-later
// Background tones on the PC speaker: a 32-entry note queue played by the clock interrupt,
// sped up 32-fold while tones are queued or playing.
#pragma once
#include <cstdint>

namespace vornake {

// Queues a tone of `frequency` Hz lasting `duration` clock ticks; duration 0 stops the sound.
void sound(std::int16_t frequency, double duration);
// Waits (with interrupts enabled) until no tone is playing or queued.
void wait_until_queue_empty();
// Gives the timer back: speaker off, clock at its normal rate, the start-up clock handler back.
// `wait_for_tick` first waits for the BIOS tick count to change, as the program's end does.
void release_timer(bool wait_for_tick);
// start_program's reset: the release in full, with its wait for the next clock tick.
void reset_sound();

}  // namespace vornake
