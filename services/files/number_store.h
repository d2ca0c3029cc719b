// SPDX-License-Identifier: GPL-2.0-or-later
// Storing a value read from a file into a signed 32-bit integer target.
#pragma once
#include <cstdint>

#include "services/files/files.h"

namespace vornake {

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
// A rounded value outside -2147483648 ... 2147483647 (or not a number) records the deferred
// numeric error 6, which the statement's check_pending_error raises; the result is then the
// integer indefinite -2147483648.
inline std::int32_t store_rounded_int32(Extended value);

// The same for every value, in extended arithmetic.
std::int32_t store_rounded_int32_extended(Extended value);

// Values read from files are mostly integers and short fractions, which a double holds
// exactly: those are rounded in double arithmetic, here where the value is still in a
// register (an extended value handed through memory waits for its store, and its conversion
// to an integer switches the coprocessor's rounding mode twice). Inside +-2^31 the double's
// d - floor(d) is exact, so the result is the same as the extended rounding's.
inline std::int32_t store_rounded_int32(Extended value) {
  const double d = static_cast<double>(value);
  if (static_cast<Extended>(d) == value && d > -2147483648.0 && d < 2147483647.0) {
    auto rounded = static_cast<std::int32_t>(d);  // towards zero
    if (static_cast<double>(rounded) > d) --rounded;
    const double fraction = d - static_cast<double>(rounded);
    if (fraction > 0.5 || (fraction == 0.5 && (rounded & 1) != 0)) ++rounded;
    return rounded;
  }
  return store_rounded_int32_extended(value);
}

// A number as read: an integer inside the range is its own rounding; the rest as above.
inline std::int32_t store_rounded_int32(const ReadNumber& number) {
  if (number.integer_form() && number.integer() >= -2147483647 - 1 && number.integer() <= 2147483647)
    return static_cast<std::int32_t>(number.integer());
  return store_rounded_int32(number.value());
}

}  // namespace vornake
