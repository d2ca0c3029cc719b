// SPDX-License-Identifier: GPL-2.0-or-later
// Timer channels 0 and 2, the speaker gate (port 61h), the clock interrupt (08h) and the BIOS
// clock tick count. Interrupts are delivered whenever machine time advances, at the exact
// machine time at which channel 0 would have raised them.
#pragma once
#include <cstdint>

#include "services/platform/machine.h"

namespace vornake::pc {

MachineTime machine_now();
// Delivers every clock interrupt due up to `until` and sets the time to `until`.
// Called by hosts (and by the headless host's modelled waits); never goes backwards.
void advance_clock_to(MachineTime until);

// Channel 0 in mode 3 with `count` (0 means 65536); the next interrupt comes `count` later.
void timer_set_channel0(std::uint32_t count);
// Channel 2 in mode 3 (control byte B6h) with `count`: the speaker's square wave.
void timer_set_channel2(std::uint16_t count);
void port61_write(std::uint8_t value);
std::uint8_t port61_read();

InterruptHandler clock_vector();
void set_clock_vector(InterruptHandler handler);
// The BIOS clock handler: counts the tick at 0040:006Ch and acknowledges the interrupt.
void bios_clock_handler();
std::uint32_t bios_tick_count();

// CLI and STI. The model has one thread and delivers interrupts only while machine time
// advances, so these only record the flag; a wait with interrupts disabled is a fault.
void disable_interrupts();
void enable_interrupts();

// HLT: wait until the next interrupt has been delivered.
void wait_for_interrupt();
// Wait with interrupts enabled until the BIOS tick count changes.
void wait_for_clock_tick_change();

}  // namespace vornake::pc
