// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/files/number_syntax.h"

#include <algorithm>
#include <cmath>

namespace vornake {

// Written as 64-bit mantissas and binary exponents, so they are the same bits whatever the
// compiler's decimal conversion does; each is 10^n rounded to the nearest extended value.
constinit const std::array<Extended, 10> extended_powers_of_ten = {
    extended_scaled(0x0000000005F5E100u, 0),      // 10^8
    extended_scaled(0x002386F26FC10000u, 0),      // 10^16
    extended_scaled(0x9DC5ADA82B70B59Eu, 43),     // 10^32
    extended_scaled(0xC2781F49FFCFA6D5u, 149),    // 10^64
    extended_scaled(0x93BA47C980E98CE0u, 362),    // 10^128
    extended_scaled(0xAA7EEBFB9DF9DE8Eu, 787),    // 10^256
    extended_scaled(0xE319A0AEA60E91C7u, 1637),   // 10^512
    extended_scaled(0xC976758681750C17u, 3338),   // 10^1024
    extended_scaled(0x9E8B3B5DC53D5DE5u, 6740),   // 10^2048
    extended_scaled(0xC46052028A20979Bu, 13543),  // 10^4096
};

namespace {

constexpr std::array<Extended, 8> small_powers = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
constexpr unsigned ten_to_4096 = 4096;
constexpr int max_exponent_magnitude = 9999;
constexpr int decimal_range = 4933;  // |P + E| from which the value is 2^127 or 0
constexpr int max_mantissa_digits = 18;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Radix form: "&H", "&O", "&Q", "&B", or "&" with an octal digit; an unsigned 16-bit value
// read as signed. A value beyond 65535 makes the whole number 0.
Extended radix_value(std::string_view text) {
  std::size_t i = 1;
  unsigned radix = 8;
  if (i < text.size()) {
    switch (text[i]) {
      case 'H': case 'h': radix = 16; ++i; break;
      case 'O': case 'o': case 'Q': case 'q': radix = 8; ++i; break;
      case 'B': case 'b': radix = 2; ++i; break;
      default: break;  // radix 8, and this character is the first digit
    }
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (is_digit(c)) digit = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else break;
    if (digit >= radix) break;
    value = value * radix + digit;
    if (value > 0xFFFF) return 0;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace

FieldNumber decimal_field_value(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Mantissa: significant digits start at the first non-zero digit.
  std::uint64_t m = 0;   // the first 18 significant digits
  int significant = 0;   // n, all significant digits
  int p = 0;             // P: significant digits before the point, or minus the zeros after it
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    const auto d = static_cast<unsigned>(c - '0');
    if (significant == 0 && d == 0) {
      if (point) --p;
      continue;
    }
    if (significant < max_mantissa_digits) m = m * 10 + d;
    ++significant;
    if (!point) ++p;
  }

  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), max_exponent_magnitude);
    if (exponent_negative) exponent = -exponent;
  }

  FieldNumber out;
  if (significant == 0) return out;
  const int magnitude = p + exponent;
  if (magnitude >= decimal_range) {
    out.value = extended_scaled(1, 127);
  } else if (magnitude <= -decimal_range) {
    out.value = 0;
  } else {
    const int k = magnitude - std::min(significant, max_mantissa_digits);
    const auto mantissa = static_cast<Extended>(m);
    const Extended power = k == 0 ? Extended(1) : built_power_of_ten(static_cast<unsigned>(k < 0 ? -k : k));
    if (is_infinite(power)) {
      out.overflow = true;
      out.value = 0;
    } else {
      out.value = k < 0 ? mantissa / power : mantissa * power;
    }
  }
  if (negative) out.value = -out.value;
  return out;
}

Extended built_power_of_ten(unsigned n) {
  const bool beyond = n > ten_to_4096;
  if (beyond) n -= ten_to_4096;
  Extended power = small_powers[n % 8];
  unsigned bits = n / 8;
  for (std::size_t i = 0; bits != 0 && i < extended_powers_of_ten.size(); ++i, bits >>= 1)
    if (bits & 1u) power *= extended_powers_of_ten[i];
  if (beyond) power *= extended_powers_of_ten.back();
  return power;
}

FieldNumber convert_number_field(std::string_view field) {
  if (!field.empty() && field[0] == '&') return FieldNumber{radix_value(field), false};
  FieldNumber out;
  std::int64_t integer = 0;
  if (plain_integer_field(field, integer)) {
    out.value = static_cast<Extended>(integer);
    return out;
  }
  return decimal_field_value(field);
}

}  // namespace vornake
