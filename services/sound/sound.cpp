// SPDX-License-Identifier: GPL-2.0-or-later
// `sound`: the argument checks and the conversion of a frequency and a duration in clock ticks
// into a timer divisor and a length in sub-ticks.
#include "services/sound/sound.h"

#include <cmath>
#include <cstdint>

#include "services/frame/frame.h"
#include "services/platform/machine.h"
#include "services/sound/sound_state.h"

namespace vornake {
namespace {

constexpr double longest_duration = 67108864.0;  // clock ticks
constexpr std::int16_t lowest_frequency = 37;     // 1193182 / 37 still fits 16 bits

// Duration x 32 stored as a signed 32-bit integer, rounded to nearest with ties to even. A
// value that does not fit gives the integer-indefinite value and a pending overflow error,
// as the coprocessor's integer store does.
std::uint32_t length_in_sub_ticks(double duration) {
  const double scaled = std::nearbyint(duration * sub_ticks_per_clock_tick);
  if (scaled >= 2147483648.0) {
    set_pending_numeric_error(6);
    return 0x80000000u;
  }
  const auto length = static_cast<std::uint32_t>(scaled);
  return length == 0 ? 1 : length;
}

}  // namespace

void sound(std::int16_t frequency, double duration) {
  if (!(duration >= 0.0 && duration <= longest_duration)) raise_error(5);  // NaN fails too
  if (duration == 0.0) {
    release_timer(true);
    return;
  }
  if (frequency < lowest_frequency) raise_error(5);
  const std::uint32_t length = length_in_sub_ticks(duration);
  const auto divisor = static_cast<std::uint16_t>(pc::timer_input_hz / static_cast<std::uint32_t>(frequency));
  append_tone(divisor, length);
}

}  // namespace vornake
