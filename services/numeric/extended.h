// SPDX-License-Identifier: GPL-2.0-or-later
// The coprocessor's 80-bit extended format: sign, 15-bit exponent (bias 16383) and a 64-bit
// significand with its integer bit written out. Number reading and line clipping compute in it.
// Where the compiler's long double is that format, Extended is long double and the
// coprocessor does the work; elsewhere (the page's WebAssembly, whose long double has a 113-bit
// significand) SoftExtended rounds every result as the coprocessor does with its power-up
// control word: 64-bit precision, round to nearest even, every exception masked (denormal
// results, infinity on overflow, the indefinite NaN for an invalid operation).
#pragma once
#include <bit>
#include <cmath>
#include <concepts>
#include <cstring>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vornake {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;
  // Integers and the binary formats all fit exactly: no rounding on the way in.
  template <std::integral T>
  constexpr SoftExtended(T value) {  // NOLINT: converts as long double does
    if constexpr (std::is_signed_v<T>) {
      const auto v = static_cast<std::int64_t>(value);
      *this = of_magnitude(v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
    } else {
      *this = of_magnitude(false, static_cast<std::uint64_t>(value));
    }
  }
  SoftExtended(float value);   // NOLINT
  SoftExtended(double value);  // NOLINT

  // The register image: bit 15 the sign, bits 14..0 the biased exponent.
  static constexpr SoftExtended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended x;
    x.sign_exponent_ = sign_exponent;
    x.significand_ = significand;
    return x;
  }
  // significand * 2^exponent, exact while it lies in the normal range (the constant tables).
  static constexpr SoftExtended scaled(std::uint64_t significand, int exponent) {
    SoftExtended x = of_magnitude(false, significand);
    if (significand != 0) x.sign_exponent_ = static_cast<std::uint16_t>(x.sign_exponent_ + exponent);
    return x;
  }
  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  constexpr SoftExtended operator-() const {
    return from_bits(static_cast<std::uint16_t>(sign_exponent_ ^ 0x8000u), significand_);
  }
  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // Ordered comparisons are false when either side is a NaN; +0 equals -0.
  friend bool operator==(SoftExtended a, SoftExtended b);
  friend bool operator<(SoftExtended a, SoftExtended b);
  friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

  // Stores to the narrower formats: one rounding to nearest even, denormals and infinity as
  // the store gives them.
  explicit operator float() const;
  explicit operator double() const;
  // Towards zero; beyond the range (and NaN) the integer indefinite -2^63.
  explicit operator std::int64_t() const;

  constexpr bool is_infinite() const {
    return (sign_exponent_ & 0x7FFFu) == 0x7FFFu && significand_ == 0x8000000000000000u;
  }
  constexpr bool is_nan() const {
    return (sign_exponent_ & 0x7FFFu) == 0x7FFFu && significand_ != 0x8000000000000000u;
  }

 private:
  static constexpr SoftExtended of_magnitude(bool negative, std::uint64_t magnitude) {
    const auto sign = static_cast<std::uint16_t>(negative ? 0x8000u : 0u);
    if (magnitude == 0) return from_bits(0, 0);  // an integer zero loads as +0
    const int shift = std::countl_zero(magnitude);
    return from_bits(static_cast<std::uint16_t>(sign | (16383 + 63 - shift)), magnitude << shift);
  }

  std::uint16_t sign_exponent_ = 0;
  std::uint64_t significand_ = 0;
};

// The type the model computes in: the hardware's where it has the format.
using Extended =
    std::conditional_t<std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384,
                       long double, SoftExtended>;

inline bool is_infinite(long double v) { return std::isinf(v); }
constexpr bool is_infinite(SoftExtended v) { return v.is_infinite(); }

// A value's register image: the sign and the biased exponent, and the 64-bit significand.
struct ExtendedBits {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};
inline ExtendedBits extended_bits(long double v) {
  static_assert(std::numeric_limits<long double>::digits != 64 || sizeof(long double) >= 10);
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  ExtendedBits b{};
  std::memcpy(&b.significand, bytes, 8);
  std::memcpy(&b.sign_exponent, bytes + 8, 2);
  return b;
}
constexpr ExtendedBits extended_bits(SoftExtended v) { return {v.sign_exponent(), v.significand()}; }
// The value of a register image (the inverse of extended_bits).
template <class T = Extended>
T extended_of_bits(ExtendedBits b) {
  if constexpr (std::is_same_v<T, long double>) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &b.significand, 8);
    std::memcpy(bytes + 8, &b.sign_exponent, 2);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  } else {
    return T::from_bits(b.sign_exponent, b.significand);
  }
}

// significand * 2^exponent in the model's type, for constants written as binary mantissas
// (exact: the significand fits in 64 bits and the result is normal).
template <class T = Extended>
constexpr T extended_scaled(std::uint64_t significand, int exponent) {
  if constexpr (std::is_same_v<T, long double>) {
    long double v = static_cast<long double>(significand);
    long double factor = exponent < 0 ? 0.5L : 2.0L;
    for (unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent); n != 0; n >>= 1) {
      if (n & 1u) v *= factor;
      if (n > 1) factor *= factor;
    }
    return v;
  } else {
    return T::scaled(significand, exponent);
  }
}

}  // namespace vornake
