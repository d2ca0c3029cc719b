// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/clock.h"

#include <cassert>

#include "services/platform/host_port.h"

namespace vornake::pc {
namespace {
TimerHardware& timer() { return machine.timer; }

bool speaker_on(std::uint8_t port61) { return (port61 & 0x03) == 0x03; }

void record_speaker() {
  auto& t = timer();
  const SpeakerEvent e{t.now, t.channel2_count, speaker_on(t.port61)};
  auto& line = t.speaker_timeline;
  if (!line.empty()) {
    const SpeakerEvent& last = line.back();
    if (last.on == e.on && (!e.on || last.divisor == e.divisor)) return;  // nothing audible changed
    if (last.time == e.time) {
      line.back() = e;
      return;
    }
  } else if (!e.on) {
    return;
  }
  line.push_back(e);
}
}  // namespace

MachineTime machine_now() { return timer().now; }

void advance_clock_to(MachineTime until) {
  auto& t = timer();
  while (t.next_channel0_irq <= until) {
    t.now = t.next_channel0_irq;
    t.next_channel0_irq = t.now + t.channel0_count;
    if (t.clock_vector) t.clock_vector();
  }
  if (until > t.now) t.now = until;
}

void timer_set_channel0(std::uint32_t count) {
  auto& t = timer();
  t.channel0_count = count == 0 ? counts_per_clock_tick : count;
  t.next_channel0_irq = t.now + t.channel0_count;
}

void timer_set_channel2(std::uint16_t count) {
  timer().channel2_count = count;
  record_speaker();
}

void port61_write(std::uint8_t value) {
  timer().port61 = value;
  record_speaker();
}

std::uint8_t port61_read() { return timer().port61; }

InterruptHandler clock_vector() { return timer().clock_vector; }
void set_clock_vector(InterruptHandler handler) { timer().clock_vector = handler; }

void bios_clock_handler() { ++timer().bios_tick_count; }

std::uint32_t bios_tick_count() { return timer().bios_tick_count; }

void disable_interrupts() { timer().interrupts_enabled = false; }
void enable_interrupts() { timer().interrupts_enabled = true; }

void wait_for_interrupt() {
  assert(timer().interrupts_enabled && "waiting with interrupts disabled would hang the PC");
  const MachineTime due = timer().next_channel0_irq;
  if (machine.host)
    machine.host->wait_until(due);
  else
    advance_clock_to(due);
}

void wait_for_clock_tick_change() {
  const std::uint32_t start = bios_tick_count();
  while (bios_tick_count() == start) wait_for_interrupt();
}

}  // namespace vornake::pc
