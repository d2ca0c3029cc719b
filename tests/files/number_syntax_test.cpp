// SPDX-License-Identifier: GPL-2.0-or-later
// The number syntax of file input, the powers of ten it multiplies with, and the rounded
// store into a 32-bit element.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/files/number_store.h"
#include "services/files/number_syntax.h"
#include "services/frame/frame.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

long double value_of(std::string_view field) { return convert_number_field(field).value; }

// 10^n rounded to the nearest extended value (ties to even), from the exact integer.
long double correctly_rounded_power_of_ten(int n) {
  std::vector<std::uint32_t> limbs{1};
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t v = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  const auto bit = [&](std::size_t i) { return (limbs[i / 32] >> (i % 32)) & 1u; };
  const std::size_t bits = (limbs.size() - 1) * 32 + static_cast<std::size_t>(std::bit_width(limbs.back()));
  const std::size_t shift = bits > 64 ? bits - 64 : 0;
  std::uint64_t mantissa = 0;
  for (std::size_t i = bits; i-- > shift;) mantissa = mantissa << 1 | bit(i);
  int exponent = static_cast<int>(shift);
  if (shift > 0) {
    bool sticky = false;
    for (std::size_t i = 0; i + 1 < shift && !sticky; ++i) sticky = bit(i) != 0;
    if (bit(shift - 1) && (sticky || (mantissa & 1))) {
      if (++mantissa == 0) {
        mantissa = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
  }
  return std::ldexp(static_cast<long double>(mantissa), exponent);
}

TEST(PowersOfTen, TableHoldsTheCorrectlyRoundedExtendedValues) {
  const long double literals[] = {1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
  for (std::size_t i = 0; i < extended_powers_of_ten.size(); ++i) {
    const int n = 8 << i;
    EXPECT_EQ(extended_powers_of_ten[i], correctly_rounded_power_of_ten(n)) << "10^" << n;
    EXPECT_EQ(extended_powers_of_ten[i], literals[i]) << "10^" << n;
    EXPECT_EQ(extended_powers_of_ten[i], std::strtold(("1e" + std::to_string(n)).c_str(), nullptr)) << "10^" << n;
  }
  // Squaring in extended precision drifts away from these: the reason for a fixed table.
  long double squared = 1e16L;
  for (int i = 0; i < 8; ++i) squared *= squared;
  EXPECT_NE(squared, extended_powers_of_ten.back());
}

TEST(PowersOfTen, BuiltPowersAreExactWhileTheyFitAndFollowTheTableBeyond) {
  long double exact = 1;
  for (unsigned n = 0; n <= 27; ++n, exact *= 10) EXPECT_EQ(built_power_of_ten(n), exact) << n;
  EXPECT_EQ(built_power_of_ten(4096), extended_powers_of_ten[9]);
  EXPECT_EQ(built_power_of_ten(4097), 10 * extended_powers_of_ten[9]);
  // 10^40: 10^0, then 10^8 and 10^32 (40 div 8 = 5 = bits 0 and 2), lowest first.
  EXPECT_EQ(built_power_of_ten(40), 1e8L * extended_powers_of_ten[2]);
  // 4931 = 4096 + 835; 835 = 8 * 104 + 3 and 104 has bits 3, 5 and 6.
  EXPECT_EQ(built_power_of_ten(4931), 1000.0L * extended_powers_of_ten[3] * extended_powers_of_ten[5] *
                                          extended_powers_of_ten[6] * extended_powers_of_ten[9]);
  EXPECT_TRUE(std::isinf(built_power_of_ten(4933)));
}

TEST(NumberSyntax, DecimalFormValues) {
  struct Case {
    const char* field;
    long double expected;
  };
  const Case cases[] = {
      {"", 0},
      {".", 0},
      {"-", 0},
      {"abc", 0},
      {"E5", 0},
      {"0", 0},
      {"0.000", 0},
      {"42", 42},
      {"+7", 7},
      {"-13", -13},
      {"1e3", 1000},
      {"1E", 1},
      {"1E+", 1},
      {"2e-", 2},
      {"1D-2", 1.0L / 100.0L},
      {"1d2", 100},
      {"12abc", 12},
      {"1.2.3", 12.0L / 10.0L},
      {"007.5", 75.0L / 10.0L},
      {"0.005", 5.0L / 1000.0L},
      {".5", 5.0L / 10.0L},
      {"-0.5", -(5.0L / 10.0L)},
      {"123.45", 12345.0L / 100.0L},
      {"100.5", 1005.0L / 10.0L},
      {"12.5E1", 125},
      {"1200", 1200},
      {"2147483648", 2147483648.0L},
      {"-2147483648", -2147483648.0L},
      {"123456789012345678", 123456789012345678.0L},
      // Digits after the 18th are dropped, not rounded, but still count.
      {"1234567890123456789", 1234567890123456780.0L},
      {"9999999999999999999", 9999999999999999990.0L},
      {"0.1234567890123456789", 123456789012345678.0L / 1e18L},
      {"1E5000", 0x1p127L},
      {"-1E5000", -0x1p127L},
      {"1E4932", 0x1p127L},  // P + E = 4933
      {"1e99999", 0x1p127L},  // the exponent is capped at 9999
      {"1E-5000", 0},
      {"1E-4934", 0},         // P + E = -4933
      {"0.01E-4932", 0},      // P = -1, so P + E = -4933
  };
  for (const Case& c : cases) {
    const FieldNumber n = convert_number_field(c.field);
    EXPECT_EQ(n.value, c.expected) << '"' << c.field << '"';
    EXPECT_FALSE(n.overflow) << c.field;
  }
}

TEST(NumberSyntax, ExtremeDecimalExponents) {
  // 1E-4932 is 1 / 10^4932, a denormal: kept, not cut to 0.
  EXPECT_EQ(value_of("1E-4932"), 1.0L / correctly_rounded_power_of_ten(4932));
  EXPECT_GT(value_of("1E-4932"), 0);
  EXPECT_EQ(value_of("9E4931"), 9 * built_power_of_ten(4931));
  // P + E just above the lower cut, but k below -4932: 10^|k| leaves the extended range and
  // the conversion meets a floating-point overflow.
  for (const char* field : {"0.1E-4932", "1E-4933", "123456789012345678E-4949"}) {
    const FieldNumber tiny = convert_number_field(field);
    EXPECT_TRUE(tiny.overflow) << field;
    EXPECT_EQ(tiny.value, 0) << field;
  }
}

TEST(NumberSyntax, RadixFormValues) {
  struct Case {
    const char* field;
    long double expected;
  };
  const Case cases[] = {
      {"&HFF", 255},     {"&hff", 255},     {"&HFFFF", -1},  {"&H8000", -32768}, {"&H7FFF", 32767},
      {"&H10000", 0},    {"&HFFFFF", 0},    {"&17", 15},     {"&O17", 15},       {"&q17", 15},
      {"&B101", 5},      {"&b102", 2},      {"&", 0},        {"&H", 0},          {"&9", 0},
      {"&HFFz9", 255},   {"&H00000001", 1}, {"-&H10", 0},    {"&H1.5", 1},       {"&O177777", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.field), c.expected) << '"' << c.field << '"';
}

TEST(NumberStore, RoundsHalfToEvenAndRaisesSixOutsideTheRange) {
  struct Case {
    long double value;
    std::int32_t stored;
    unsigned error;
  };
  const Case cases[] = {
      {2.5L, 2, 0},
      {3.5L, 4, 0},
      {-0.5L, 0, 0},
      {-2.5L, -2, 0},
      {-3.5L, -4, 0},
      {0.49999999999999999L, 0, 0},
      {1.5000000001L, 2, 0},
      {2147483647.0L, 2147483647, 0},
      {2147483646.5L, 2147483646, 0},
      {-2147483648.0L, -2147483647 - 1, 0},
      {-2147483648.5L, -2147483647 - 1, 0},
      {2147483647.5L, 0, 6},
      {2147483648.0L, 0, 6},
      {-2147483649.0L, 0, 6},
      {0x1p127L, 0, 6},
      {-0x1p127L, 0, 6},
      {std::nanl(""), 0, 6},
  };
  for (const Case& c : cases) {
    std::int32_t stored = 0;
    const ProgramOutcome outcome = test::run([&] {
      stored = store_rounded_int32(c.value);
      check_pending_error();
    });
    EXPECT_EQ(static_cast<unsigned>(outcome.status), c.error) << c.value;
    if (c.error == 0) {
      EXPECT_EQ(stored, c.stored) << c.value;
    }
  }
}

}  // namespace
}  // namespace vornake
