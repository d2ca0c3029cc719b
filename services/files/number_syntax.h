// SPDX-License-Identifier: GPL-2.0-or-later
// The number syntax of file input: the text of one field to an extended-precision value.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "services/numeric/extended.h"

namespace vornake {

struct FieldNumber {
  Extended value = 0;
  // A power of ten too large for extended precision was built (a tiny decimal such as
  // 0.1E-4932): the floating-point overflow the program's statement then raises as error 6.
  bool overflow = false;
};

// Converts a field: "&" starts the radix form (a signed 16-bit value), anything else is read
// in the decimal form. Conversion stops at the first character that does not fit.
FieldNumber convert_number_field(std::string_view field);
// The decimal form through its significant digits and a power of ten, for every form;
// convert_number_field gives the same value, and goes straight to it for plain integers.
FieldNumber decimal_field_value(std::string_view field);

// A plain integer of up to 18 digits with an optional sign ("0", "-1310752", "+42"), the
// form number files mostly hold: its value is the digits' integer, exactly what the decimal
// form gives (all digits before the point, no exponent: no power of ten), with "-0" as 0.
// False for every other form. Inline, so a reader keeps the value in a register.
inline bool plain_integer_field(std::string_view text, std::int64_t& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  const std::size_t digits = text.size() - i;
  if (digits == 0 || digits > 18) return false;
  std::int64_t m = 0;
  for (; i < text.size(); ++i) {
    const auto d = static_cast<unsigned>(text[i] - '0');
    if (d > 9) return false;
    m = m * 10 + static_cast<std::int64_t>(d);
  }
  value = negative ? -m : m;
  return true;
}

// 10^8, 10^16, 10^32, ... 10^4096 as correctly rounded extended values: entry i is 10^(8 * 2^i).
extern const std::array<Extended, 10> extended_powers_of_ten;
// 10^n for 0 <= n <= 4950, built as the decimal conversion builds it: the exact 10^(n mod 8),
// times the table entries for the set bits of n div 8, lowest first; beyond 4096, the power of
// n - 4096 built so and then times 10^4096. Infinite when it leaves the extended range.
Extended built_power_of_ten(unsigned n);

}  // namespace vornake
