// SPDX-License-Identifier: GPL-2.0-or-later
// The short cuts of number reading give the values of the general rules: plain integers
// converted straight from their digits against the conversion through powers of ten, and
// the double-precision rounding of a stored value against the extended one, over many
// generated fields and values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/files/number_syntax.h"
#include "services/frame/frame.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

bool same_value(long double a, long double b) {
  return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}

std::string digits(std::mt19937& random, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>('0' + random() % 10);
  return s;
}

TEST(NumberFastPaths, FieldsConvertAsThroughPowersOfTen) {
  std::vector<std::string> fields = {"0", "-0", "+0", "00000", "-", "+", "", "7", "-7", "+7", "007",
                                     "999999999999999999", "-999999999999999999", "1000000000000000000",
                                     "123456789012345678", "0000000000000000001", "12a", "12.", "12.5",
                                     "-12E3", "12d-1", "1 2", "--1", "+-1", "\xB9" "1", "1\xB9"};
  std::mt19937 random(20261222);
  const char* signs[] = {"", "-", "+"};
  const char* tails[] = {"", "", "", ".", ".25", "E2", "e-3", "D1", "x", "%"};
  for (int n = 0; n < 5000; ++n) {
    const int zeros = random() % 4 == 0 ? static_cast<int>(random() % 3) : 0;
    fields.push_back(signs[random() % 3] + std::string(static_cast<std::size_t>(zeros), '0') +
                     digits(random, 1 + static_cast<int>(random() % 20)) + tails[random() % std::size(tails)]);
  }
  for (const std::string& field : fields) {
    const FieldNumber fast = convert_number_field(field);
    const FieldNumber general = decimal_field_value(field);
    EXPECT_TRUE(same_value(fast.value, general.value) && fast.overflow == general.overflow)
        << "\"" << field << "\": " << fast.value << " against " << general.value;
  }
}

TEST(NumberFastPaths, StoredValuesRoundAsInExtendedArithmetic) {
  std::vector<long double> values = {0.0L, -0.0L, 0.5L, -0.5L, 1.5L, -1.5L, 2147483646.5L, 2147483647.0L,
                                     -2147483647.5L, -2147483648.0L, 2147483647.25L, -2147483648.25L,
                                     0x1p31L - 0x1p-30L, -0x1p31L + 0x1p-30L, 1000.5L + 0x1p-50L,
                                     1000.5L - 0x1p-50L, 3.5L - 0x1p-60L, 0x1p52L, 0x1p53L + 1.0L};
  std::mt19937_64 random(8001);
  for (int n = 0; n < 20000; ++n) {
    const auto whole = static_cast<long double>(static_cast<std::int32_t>(random()));
    switch (n % 4) {
      case 0: values.push_back(whole); break;
      case 1: values.push_back(whole + static_cast<long double>(random() % 8) / 8); break;
      case 2: values.push_back(whole * static_cast<long double>(random() % 1000) / 977); break;
      default: values.push_back(whole / 4 + static_cast<long double>(random() >> 11) * 0x1p-64L); break;
    }
  }
  // Inside one program run: a value out of range records error 6 in both ways and gives the
  // integer indefinite; the errors themselves are the store test's subject.
  test::run([&] {
    for (const long double value : values)
      EXPECT_EQ(store_rounded_int32(value), store_rounded_int32_extended(value)) << value;
  });
}

TEST(NumberFastPaths, ANumberAsReadKeepsItsIntegerOrEveryBitOfItsExtendedValue) {
  // A read hands its number back in two plain words; the extended value's ten bytes come out
  // as they went in, the sign of zero, infinities, NaN payloads and denormals included.
  using limits = std::numeric_limits<long double>;
  const long double values[] = {0.0L, -0.0L, 1.5L, -3e300L, 0.1L, limits::max(), -limits::max(), limits::min(),
                                limits::denorm_min(), -limits::denorm_min(), limits::infinity(),
                                -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN(), 0x1p63L, -0x1p-16400L};
  for (const long double v : values) {
    const ReadNumber n = ReadNumber::of_extended(v);
    const long double back = n.value();
    EXPECT_FALSE(n.integer_form()) << v;
    EXPECT_EQ(std::memcmp(&back, &v, 10), 0) << v;
  }
  const long long integers[] = {0, -1, 7, 2147483647, -2147483648LL, 999999999999999999, -999999999999999999};
  for (const long long i : integers) {
    const ReadNumber n = ReadNumber::of_integer(i);
    EXPECT_TRUE(n.integer_form());
    EXPECT_EQ(n.integer(), i);
    EXPECT_TRUE(same_value(n.value(), static_cast<long double>(i)));
  }
}

}  // namespace
}  // namespace vornake
