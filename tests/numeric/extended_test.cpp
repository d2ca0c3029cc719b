// SPDX-License-Identifier: GPL-2.0-or-later
// The software extended arithmetic against the coprocessor's own (long double, where the
// compiler gives it that format),
// compared as 80-bit register images: sign, exponent and the 64-bit significand.
#include "services/numeric/extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/files/number_syntax.h"

namespace vornake {
namespace {

constexpr bool hardware_extended =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

// Where the hardware has the format the model keeps it: its results stay the coprocessor's own.
static_assert(!hardware_extended || std::is_same_v<Extended, long double>);

struct Image {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
  bool operator==(const Image&) const = default;
};

Image image(long double v) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &v, sizeof v);
  Image i{};
  std::memcpy(&i.significand, bytes, 8);
  std::memcpy(&i.sign_exponent, bytes + 8, 2);
  return i;
}
Image image(SoftExtended v) { return {v.sign_exponent(), v.significand()}; }

long double hardware(SoftExtended v) {
  long double x = 0;
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t s = v.significand();
  const std::uint16_t e = v.sign_exponent();
  std::memcpy(bytes, &s, 8);
  std::memcpy(bytes + 8, &e, 2);
  std::memcpy(&x, bytes, sizeof x);
  return x;
}
SoftExtended soft(long double v) {
  const Image i = image(v);
  return SoftExtended::from_bits(i.sign_exponent, i.significand);
}

std::string show(Image i) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", i.sign_exponent, static_cast<unsigned long long>(i.significand));
  return text;
}

template <class T>
std::uint64_t float_bits(T v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof v);
  return b;
}

// Counts the operations compared and reports the first few that differ.
class Comparison {
 public:
  void result(const char* op, SoftExtended a, SoftExtended b, SoftExtended got, long double want) {
    ++count_;
    if (image(got) == image(want)) return;
    if (++failures_ <= 12)
      ADD_FAILURE() << op << ' ' << show(image(a)) << ' ' << show(image(b)) << ": " << show(image(got)) << ", hardware "
                    << show(image(want));
  }
  void value(const char* op, SoftExtended a, std::uint64_t got, std::uint64_t want) {
    ++count_;
    if (got == want) return;
    if (++failures_ <= 12) ADD_FAILURE() << op << ' ' << show(image(a)) << ": " << std::hex << got << ", hardware " << want;
  }
  void binary(SoftExtended a, SoftExtended b) {
    const long double x = hardware(a), y = hardware(b);
    result("+", a, b, a + b, x + y);
    result("-", a, b, a - b, x - y);
    result("*", a, b, a * b, x * y);
    result("/", a, b, a / b, x / y);
    const unsigned got = (a < b) | (a == b) << 1 | (a > b) << 2 | (a <= b) << 3 | (a >= b) << 4 | (a != b) << 5;
    const unsigned want = (x < y) | (x == y) << 1 | (x > y) << 2 | (x <= y) << 3 | (x >= y) << 4 | (x != y) << 5;
    value("compare", a, got, want);
  }
  void unary(SoftExtended a) {
    const long double x = hardware(a);
    value("to float", a, float_bits(static_cast<float>(a)), float_bits(static_cast<float>(x)));
    value("to double", a, float_bits(static_cast<double>(a)), float_bits(static_cast<double>(x)));
    result("negate", a, a, -a, -x);
    if (x > -0x1p63L && x < 0x1p63L)  // beyond, the hardware's conversion is not defined in C++
      value("to int64", a, static_cast<std::uint64_t>(static_cast<std::int64_t>(a)),
            static_cast<std::uint64_t>(static_cast<std::int64_t>(x)));
  }
  long count() const { return count_; }

 private:
  long count_ = 0;
  int failures_ = 0;
};

constexpr std::uint64_t top = 0x8000000000000000u;
SoftExtended bits(std::uint16_t se, std::uint64_t s) { return SoftExtended::from_bits(se, s); }

std::vector<SoftExtended> edge_values() {
  std::vector<SoftExtended> v = {
      bits(0, 0), bits(0x8000, 0),                                  // zeros
      bits(0, 1), bits(0x8000, 1), bits(0, 2), bits(0, 3),          // smallest denormals
      bits(0, top - 1), bits(0, top >> 1), bits(0, 0x5555555555555555u),  // largest denormals
      bits(1, top), bits(1, top + 1), bits(1, top + 3), bits(0x8001, ~0ull),  // smallest normals
      bits(0x7FFE, ~0ull), bits(0x7FFE, top), bits(0xFFFE, ~0ull), // largest finite
      bits(0x7FFF, top), bits(0xFFFF, top),                         // infinities
      bits(0x7FFF, top | 0x4000000000000000u), bits(0xFFFF, top | 0x4000000000000123u),  // quiet NaNs
      bits(0x3FFF, top), bits(0xBFFF, top), bits(0x3FFF, top + 1), bits(0x3FFF, ~0ull), bits(0x3FFE, ~0ull),
      bits(0x3FFF + 63, top), bits(0x3FFF + 63, top + 1), bits(0x3FFF + 62, ~0ull), bits(0xBFFF + 63, top),
      bits(0x3FFE, top), bits(0x3FFE, top | 1), bits(0x3FFF + 64, top), bits(0x3FFF - 64, top),
      bits(0x3FFF - 65, top), bits(0x3FFF - 66, top | 1),
  };
  for (const std::int64_t i : {3LL, 10LL, -7LL, 100000000LL, 999999999999999999LL, -2147483648LL, 4294967295LL})
    v.push_back(SoftExtended(i));
  for (const float f : {0.1f, -1.5f, 3.4028235e38f, 1.17549435e-38f, 1.0e-45f, 639.0f, -0.0f})
    v.push_back(SoftExtended(f));
  return v;
}

// A random register image: every class, the normal range near 1, the edges of the
// denormals and of overflow, significands with short bit patterns whose sums and products
// fall on ties, and the neighbourhood of the narrower formats' rounding and ranges.
class Values {
 public:
  explicit Values(std::uint64_t start) : random_(start) {}
  SoftExtended next() {
    const std::uint64_t r = random_();
    std::uint64_t s = random_();
    int e;
    switch (r % 10) {
      case 0: e = static_cast<int>((r >> 8) % 0x8000); break;  // anything, NaNs and infinities too
      case 1: e = 0x3FFF + static_cast<int>((r >> 8) % 141) - 70; break;
      case 2: e = static_cast<int>((r >> 8) % 70); break;
      case 3: e = 0x7FFE - static_cast<int>((r >> 8) % 70); break;
      case 4: e = 0x3FFF + static_cast<int>((r >> 8) % 61) - 30; s = top | ((s & 0xFF) << ((r >> 20) % 56)); break;
      case 5: e = 0x3FFF + static_cast<int>((r >> 8) % 61) - 30; s = ~((s & 0xFF) << ((r >> 20) % 56)); break;
      case 6:  // float and double ties, their denormals and their overflow
      case 7: {
        const bool single = (r >> 8) & 1;
        const int fraction = single ? 40 : 11;
        const std::uint64_t tie = std::uint64_t{1} << (fraction - 1);
        s = (s & ~((tie << 1) - 1)) | tie;
        if ((r >> 9) % 3 == 1) s += 1;
        if ((r >> 9) % 3 == 2) s -= 1;
        const int centre = (r >> 11) & 1 ? (single ? -130 : -1030) : (single ? 127 : 1023);
        e = 0x3FFF + centre + static_cast<int>((r >> 12) % 41) - 20;
        break;
      }
      default: e = 1 + static_cast<int>((r >> 8) % 0x7FFE); break;
    }
    if (e == 0) s &= ~top;
    else if (e == 0x7FFF) s = (r >> 30) & 1 ? top : s | top;
    else s |= top;
    const auto sign = static_cast<std::uint16_t>((r >> 63) << 15);
    return bits(static_cast<std::uint16_t>(sign | e), s);
  }
  // An operand near the first: the same bits moved by up to 66 places, a few low bits
  // changed, so that sums cancel and align across the whole width.
  SoftExtended near(SoftExtended a) {
    const std::uint64_t r = random_();
    const int e = (a.sign_exponent() & 0x7FFF) + static_cast<int>(r % 133) - 66;
    if (e <= 0 || e >= 0x7FFF) return next();
    const std::uint64_t s = (a.significand() ^ ((r >> 8) & 0xF)) | top;
    return bits(static_cast<std::uint16_t>(((a.sign_exponent() & 0x8000) ^ ((r >> 16) & 0x8000)) | e), s);
  }
  std::uint64_t raw() { return random_(); }

 private:
  std::mt19937_64 random_;
};

TEST(SoftExtended, EdgeCasesMatchTheCoprocessor) {
  if (!hardware_extended) GTEST_SKIP() << "no hardware extended format to compare with";
  Comparison c;
  const std::vector<SoftExtended> values = edge_values();
  for (const SoftExtended a : values) {
    c.unary(a);
    for (const SoftExtended b : values) c.binary(a, b);
  }
  // Ties at the 64th bit: 2^63 + k + 1/2 and 2^63 + k - 1/4 ... as sums, products and quotients.
  for (std::int64_t k = 0; k < 8; ++k) {
    const SoftExtended big = SoftExtended(std::uint64_t{top} + static_cast<std::uint64_t>(k));
    for (const double d : {0.5, 0.25, 0.75, 1.5, -0.5, -0.25, -1.5, 0.5000000000000001})
      c.binary(big, SoftExtended(d));
    c.binary(big, SoftExtended(3));
    c.binary(SoftExtended(std::uint64_t{0xFFFFFFFFFFFFFFFFu} - static_cast<std::uint64_t>(k)), SoftExtended(2));
  }
  EXPECT_GT(c.count(), 10000);
  std::printf("compared %ld operations bit for bit\n", c.count());
}

TEST(SoftExtended, RandomOperationsMatchTheCoprocessor) {
  if (!hardware_extended) GTEST_SKIP() << "no hardware extended format to compare with";
  Comparison c;
  Values values(0x5eed1987);
  constexpr int pairs = 300000;
  for (int i = 0; i < pairs; ++i) {
    const SoftExtended a = values.next();
    const SoftExtended b = i % 3 == 0 ? values.near(a) : values.next();
    c.unary(a);
    c.binary(a, b);
  }
  // From the integers and floats the model converts.
  for (int i = 0; i < pairs; ++i) {
    const std::uint64_t r = values.raw();
    const auto n = static_cast<std::int64_t>(r) >> (r % 64);
    c.result("from int64", SoftExtended(n), SoftExtended(n), SoftExtended(n), static_cast<long double>(n));
    c.result("from uint64", SoftExtended(r), SoftExtended(r), SoftExtended(r), static_cast<long double>(r));
    float f;
    const auto fb = static_cast<std::uint32_t>(r >> 32);
    std::memcpy(&f, &fb, sizeof f);
    if (f == f) c.result("from float", SoftExtended(f), SoftExtended(f), SoftExtended(f), static_cast<long double>(f));
  }
  std::printf("compared %ld operations bit for bit\n", c.count());
}

// The constants the services write as binary mantissas and small numbers come out as the
// hardware's bits in either type.
TEST(SoftExtended, ConstantsAreTheHardwareBits) {
  if (!hardware_extended) GTEST_SKIP() << "no hardware extended format to compare with";
  const struct {
    std::uint64_t significand;
    int exponent;
  } scaled[] = {{0x5F5E100u, 0}, {0x9DC5ADA82B70B59Eu, 43}, {0xC46052028A20979Bu, 13543}, {1, 127}, {3, -2}, {1, -16382}};
  for (const auto& c : scaled)
    EXPECT_EQ(show(image(extended_scaled<SoftExtended>(c.significand, c.exponent))),
              show(image(extended_scaled<long double>(c.significand, c.exponent))))
        << std::hex << c.significand << " * 2^" << std::dec << c.exponent;
  for (const double d : {0.5, -4294967296.0, 4294967296.0, 1e300, 5e-324, -0.0})
    EXPECT_EQ(show(image(SoftExtended(d))), show(image(static_cast<long double>(d)))) << d;
  for (const int i : {0, 1, 10, 10000000, -32768, 65535})
    EXPECT_EQ(show(image(SoftExtended(i))), show(image(static_cast<long double>(i)))) << i;
}

// The decimal conversion's powers of ten, built as it builds them, and an 18-digit mantissa
// times and divided by each: the products that reach 10^4932 and overflow beyond it.
TEST(SoftExtended, PowersOfTenAndTheirQuotientsMatchTheCoprocessor) {
  if (!hardware_extended) GTEST_SKIP() << "no hardware extended format to compare with";
  Comparison c;
  std::vector<SoftExtended> table;
  for (const long double p : extended_powers_of_ten) table.push_back(soft(p));
  const SoftExtended small[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  std::vector<std::uint64_t> mantissas = {1, 9, 123456789012345678u, 999999999999999999u, 100000000000000000u,
                                          314159265358979323u, 500000000000000001u, 2};
  Values values(42);
  while (mantissas.size() < 24) mantissas.push_back(values.raw() % 1000000000000000000u);
  for (unsigned n = 0; n <= 4950; ++n) {
    unsigned m = n > 4096 ? n - 4096 : n;
    SoftExtended power = small[m % 8];
    unsigned set = m / 8;
    for (std::size_t i = 0; set != 0 && i < table.size(); ++i, set >>= 1)
      if (set & 1u) power *= table[i];
    if (n > 4096) power *= table.back();
    const long double hw = built_power_of_ten(n);
    c.result("power", SoftExtended(n), SoftExtended(n), power, hw);
    for (const std::uint64_t mantissa : mantissas) {
      const long double hm = static_cast<long double>(mantissa);
      c.result("mantissa * power", SoftExtended(mantissa), power, SoftExtended(mantissa) * power, hm * hw);
      c.result("mantissa / power", SoftExtended(mantissa), power, SoftExtended(mantissa) / power, hm / hw);
    }
  }
  EXPECT_GT(c.count(), 200000);
  std::printf("compared %ld operations bit for bit\n", c.count());
}

// The clipping's slopes and intercepts: float operands, an extended quotient, product and sum,
// each stored back to a float.
TEST(SoftExtended, ClippingArithmeticMatchesTheCoprocessor) {
  if (!hardware_extended) GTEST_SKIP() << "no hardware extended format to compare with";
  Comparison c;
  Values values(7);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t r = values.raw();
    const auto coordinate = [&](int shift) { return static_cast<float>(static_cast<std::int16_t>(r >> shift)); };
    const float x1 = coordinate(0), y1 = coordinate(16), x2 = coordinate(32), y2 = coordinate(48);
    if (x1 == x2) continue;
    const float m = static_cast<float>(SoftExtended(y2 - y1) / SoftExtended(x2 - x1));
    const float hm = static_cast<float>(static_cast<long double>(y2 - y1) / static_cast<long double>(x2 - x1));
    c.value("slope", SoftExtended(y2 - y1), float_bits(m), float_bits(hm));
    const float b = static_cast<float>(SoftExtended(y1) - SoftExtended(x1) * m);
    const float hb = static_cast<float>(static_cast<long double>(y1) - static_cast<long double>(x1) * hm);
    c.value("intercept", SoftExtended(y1), float_bits(b), float_bits(hb));
    const float edge = coordinate(8);
    c.value("y at edge", SoftExtended(edge), float_bits(static_cast<float>(SoftExtended(edge) * m + b)),
            float_bits(static_cast<float>(static_cast<long double>(edge) * hm + hb)));
    c.value("x at edge", SoftExtended(edge), float_bits(static_cast<float>((SoftExtended(edge) - b) / m)),
            float_bits(static_cast<float>((static_cast<long double>(edge) - hb) / hm)));
  }
  EXPECT_GT(c.count(), 500000);
  std::printf("compared %ld operations bit for bit\n", c.count());
}

}  // namespace
}  // namespace vornake
