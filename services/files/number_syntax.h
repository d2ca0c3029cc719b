// The number syntax of file input: the text of one field to an extended-precision value.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace vornake {

struct FieldNumber {
  long double value = 0;
  // A power of ten too large for extended precision was built (a tiny decimal such as
  // 0.1E-4932): the floating-point overflow the program's statement then raises as error 6.
  bool overflow = false;
};

// Converts a field: "&" starts the radix form (a signed 16-bit value), anything else is read
// in the decimal form. Conversion stops at the first character that does not fit.
FieldNumber convert_number_field(std::string_view field);

// 10^8, 10^16, 10^32, ... 10^4096 as correctly rounded extended values: entry i is 10^(8 * 2^i).
extern const std::array<long double, 10> extended_powers_of_ten;
// 10^n for 0 <= n <= 4950, built as the decimal conversion builds it: the exact 10^(n mod 8),
// times the table entries for the set bits of n div 8, lowest first; beyond 4096, the power of
// n - 4096 built so and then times 10^4096. Infinite when it leaves the extended range.
long double built_power_of_ten(unsigned n);

}  // namespace vornake
