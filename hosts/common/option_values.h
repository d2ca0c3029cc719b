// SPDX-License-Identifier: GPL-2.0-or-later
// Reading host option values: every number is read with its range, every word against the
// words it may be, and a refusal names the option and what it accepts. Standard C++ only, so
// every front end (the browser one too) reads options the same way.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vornake::host {

// Limits of the numbers the options and the key script take.
inline constexpr std::uint64_t longest_wait_ms = 86'400'000;  // 24 hours of machine time
inline constexpr double slowest_speed = 0.01, fastest_speed = 1000;

// A decimal number of plain digits from `low` to `high`; anything else (a sign, blanks, a
// fraction, too many digits) throws std::invalid_argument "WHAT is LOW-HIGH, not 'TEXT'".
std::uint64_t parse_bounded(std::string_view what, std::string_view text, std::uint64_t low, std::uint64_t high);

// --speed: a factor from slowest_speed to fastest_speed, or "max" (0: no pacing).
double parse_speed(const std::string& text);

// --idle-limit: machine milliseconds, 0 to longest_wait_ms.
std::uint64_t parse_idle_limit(const std::string& text);

// A leading "~/" (or a lone "~") stands for $HOME, as the shell would have made it had the
// path not come after a "=".
std::string expand_home(const std::string& path);

// True when `a` and `b` are the same words without regard to ASCII case.
bool same_letters(std::string_view a, std::string_view b);

}  // namespace vornake::host
