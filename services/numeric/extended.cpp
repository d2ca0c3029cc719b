// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/numeric/extended.h"

#include <cstring>
#include <utility>

namespace vornake {

namespace {

// 128 bits of an exact intermediate: the product of two significands, or a sum aligned to
// the larger operand. The lowest bit may be a "sticky" bit standing for bits shifted out.
struct Wide {
  std::uint64_t hi = 0, lo = 0;
};

constexpr std::uint64_t top_bit = 0x8000000000000000u;
constexpr std::uint64_t quiet_bit = 0x4000000000000000u;
constexpr int bias = 16383;
constexpr std::uint16_t infinity_exponent = 0x7FFF;

int leading_zeros(std::uint64_t v) { return std::countl_zero(v); }

int leading_zeros(Wide w) { return w.hi != 0 ? leading_zeros(w.hi) : 64 + leading_zeros(w.lo); }

Wide shift_left(Wide w, int n) {
  if (n == 0) return w;
  if (n >= 64) return {w.lo << (n - 64), 0};
  return {(w.hi << n) | (w.lo >> (64 - n)), w.lo << n};
}

// Right shift that keeps a 1 in bit 0 when any 1 was shifted out.
Wide shift_right_sticky(Wide w, int n) {
  if (n == 0) return w;
  if (n >= 128) return {0, (w.hi | w.lo) != 0 ? 1u : 0u};
  Wide r;
  std::uint64_t lost;
  if (n >= 64) {
    r = {0, n == 64 ? w.hi : w.hi >> (n - 64)};
    lost = w.lo | (n == 64 ? 0 : w.hi << (128 - n));
  } else {
    r = {w.hi >> n, (w.lo >> n) | (w.hi << (64 - n))};
    lost = w.lo << (64 - n);
  }
  if (lost != 0) r.lo |= 1;
  return r;
}

Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

// An operand taken apart. A finite non-zero value is significand * 2^(exponent - 63) with the
// significand's top bit set (denormals are normalised here, as the coprocessor does inside).
struct Parts {
  enum Kind { zero, finite, infinite, nan } kind;
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Parts unpack(SoftExtended x) {
  const bool negative = (x.sign_exponent() & 0x8000u) != 0;
  const int e = x.sign_exponent() & 0x7FFF;
  const std::uint64_t s = x.significand();
  if (e == infinity_exponent) return {s == top_bit ? Parts::infinite : Parts::nan, negative, 0, s};
  if (e == 0) {
    if (s == 0) return {Parts::zero, negative, 0, 0};
    const int shift = leading_zeros(s);
    return {Parts::finite, negative, 1 - bias - shift, s << shift};
  }
  if ((s & top_bit) == 0) return {Parts::nan, negative, 0, 0};  // an unnormal: an invalid operand
  return {Parts::finite, negative, e - bias, s};
}

SoftExtended signed_zero(bool negative) { return SoftExtended::from_bits(negative ? 0x8000 : 0, 0); }
SoftExtended signed_infinity(bool negative) {
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | infinity_exponent), top_bit);
}
// The result of an invalid operation with every exception masked.
SoftExtended indefinite() { return SoftExtended::from_bits(0xFFFF, top_bit | quiet_bit); }

// A NaN operand passes through, made quiet; of two, the one with the larger significand.
SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
  const bool a_nan = a.is_nan(), b_nan = b.is_nan();
  const auto quiet = [](SoftExtended x) {
    return SoftExtended::from_bits(x.sign_exponent(), x.significand() | quiet_bit);
  };
  if (a_nan && b_nan) {
    const std::uint64_t sa = a.significand() | quiet_bit, sb = b.significand() | quiet_bit;
    if (sa != sb) return quiet(sa > sb ? a : b);
    return quiet((a.sign_exponent() & 0x8000u) == 0 ? a : b);
  }
  return quiet(a_nan ? a : b);
}

// A target format: precision p bits (the integer bit counted), smallest normal exponent.
struct Format {
  int precision;
  int min_exponent;
  int max_exponent;
};
constexpr Format extended_format{64, 1 - bias, bias};
constexpr Format double_format{53, -1022, 1023};
constexpr Format single_format{24, -126, 127};

// A rounded magnitude: the significand as an integer of up to p bits, the biased exponent
// (0 for a denormal or zero), or infinity.
struct Rounded {
  std::uint64_t significand;
  int biased_exponent;
  bool infinite;
};

// Rounds m * 2^(exponent - 127) (m's top bit set, its bit 0 possibly sticky) to nearest even
// at the format's precision, or at its denormal quantum below the normal range.
Rounded round_to(Format f, int exponent, Wide m) {
  const int quantum = (exponent > f.min_exponent ? exponent : f.min_exponent) - (f.precision - 1);
  const int shift = 127 - exponent + quantum;  // at least 128 - p: the kept bits are in m.hi
  std::uint64_t kept;
  bool round, sticky;
  if (shift > 128) {
    kept = 0, round = false, sticky = true;
  } else if (shift == 128) {
    kept = 0, round = true, sticky = (m.hi << 1) != 0 || m.lo != 0;
  } else {
    const int s = shift - 64;
    kept = m.hi >> s;
    if (s == 0) {
      round = (m.lo >> 63) != 0;
      sticky = (m.lo << 1) != 0;
    } else {
      round = ((m.hi >> (s - 1)) & 1) != 0;
      sticky = (m.hi & ((std::uint64_t{1} << (s - 1)) - 1)) != 0 || m.lo != 0;
    }
  }
  int q = quantum;
  if (round && (sticky || (kept & 1) != 0)) {
    ++kept;
    const bool carried = f.precision == 64 ? kept == 0 : (kept >> f.precision) != 0;
    if (carried) {
      kept = std::uint64_t{1} << (f.precision - 1);
      ++q;
    }
  }
  if (kept == 0) return {0, 0, false};
  if (((kept >> (f.precision - 1)) & 1) == 0) return {kept, 0, false};  // a denormal
  const int top = q + f.precision - 1;
  if (top > f.max_exponent) return {0, 0, true};
  return {kept, top + f.max_exponent, false};
}

SoftExtended pack(bool negative, int exponent, Wide m) {
  const Rounded r = round_to(extended_format, exponent, m);
  if (r.infinite) return signed_infinity(negative);
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | r.biased_exponent), r.significand);
}

SoftExtended pack(const Parts& p) { return pack(p.negative, p.exponent, Wide{p.significand, 0}); }

SoftExtended add(SoftExtended x, SoftExtended y, bool subtract) {
  if (x.is_nan() || y.is_nan()) return propagate_nan(x, y);
  Parts a = unpack(x), b = unpack(y);
  if (a.kind == Parts::nan || b.kind == Parts::nan) return indefinite();
  if (subtract) b.negative = !b.negative;
  if (a.kind == Parts::infinite || b.kind == Parts::infinite) {
    if (a.kind == b.kind && a.negative != b.negative) return indefinite();
    return signed_infinity(a.kind == Parts::infinite ? a.negative : b.negative);
  }
  if (a.kind == Parts::zero && b.kind == Parts::zero) return signed_zero(a.negative && b.negative);
  if (a.kind == Parts::zero) return pack(b);
  if (b.kind == Parts::zero) return pack(a);
  if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) std::swap(a, b);
  // Aligned to a's top bit at bit 127; b's bits beyond the 128 are kept as a sticky bit, far
  // below the rounding position, and a cancellation that shifts left happens only when b
  // was not shifted by more than one place.
  const Wide mb = shift_right_sticky(Wide{b.significand, 0}, a.exponent - b.exponent);
  int exponent = a.exponent;
  Wide m;
  if (a.negative == b.negative) {
    m = {a.significand + mb.hi, mb.lo};
    if (m.hi < a.significand) {
      m = shift_right_sticky(m, 1);
      m.hi |= top_bit;
      ++exponent;
    }
  } else {
    m = {a.significand - mb.hi - (mb.lo != 0 ? 1 : 0), 0 - mb.lo};
    if (m.hi == 0 && m.lo == 0) return signed_zero(false);
    const int z = leading_zeros(m);
    m = shift_left(m, z);
    exponent -= z;
  }
  return pack(a.negative, exponent, m);
}

}  // namespace

SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }
SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }

SoftExtended operator*(SoftExtended x, SoftExtended y) {
  if (x.is_nan() || y.is_nan()) return propagate_nan(x, y);
  const Parts a = unpack(x), b = unpack(y);
  if (a.kind == Parts::nan || b.kind == Parts::nan) return indefinite();
  const bool negative = a.negative != b.negative;
  if (a.kind == Parts::infinite || b.kind == Parts::infinite) {
    if (a.kind == Parts::zero || b.kind == Parts::zero) return indefinite();
    return signed_infinity(negative);
  }
  if (a.kind == Parts::zero || b.kind == Parts::zero) return signed_zero(negative);
  Wide m = multiply(a.significand, b.significand);
  int exponent = a.exponent + b.exponent + 1;
  if ((m.hi & top_bit) == 0) {
    m = shift_left(m, 1);
    --exponent;
  }
  return pack(negative, exponent, m);
}

SoftExtended operator/(SoftExtended x, SoftExtended y) {
  if (x.is_nan() || y.is_nan()) return propagate_nan(x, y);
  const Parts a = unpack(x), b = unpack(y);
  if (a.kind == Parts::nan || b.kind == Parts::nan) return indefinite();
  const bool negative = a.negative != b.negative;
  if (a.kind == Parts::infinite) return b.kind == Parts::infinite ? indefinite() : signed_infinity(negative);
  if (b.kind == Parts::infinite) return signed_zero(negative);
  if (b.kind == Parts::zero) return a.kind == Parts::zero ? indefinite() : signed_infinity(negative);
  if (a.kind == Parts::zero) return signed_zero(negative);
  // 66 quotient bits of A / B (weights 2^0 down to 2^-65): one more than the precision and the
  // rounding bit need when A < B; the remainder says whether anything is left below.
  std::uint64_t r = a.significand;
  const std::uint64_t d = b.significand;
  bool carry = false;  // the remainder's 65th bit, after a shift
  Wide q;
  for (int i = 0; i < 66; ++i) {
    if (i != 0) {
      carry = (r >> 63) != 0;
      r <<= 1;
    }
    q = shift_left(q, 1);
    if (carry || r >= d) {
      r -= d;
      q.lo |= 1;
    }
  }
  int exponent = a.exponent - b.exponent;
  Wide m;
  if ((q.hi & 2) != 0) {
    m = shift_left(q, 62);
  } else {
    m = shift_left(q, 63);
    --exponent;
  }
  if (r != 0) m.lo |= 1;
  return pack(negative, exponent, m);
}

bool operator==(SoftExtended x, SoftExtended y) {
  if (x.is_nan() || y.is_nan()) return false;
  const Parts a = unpack(x), b = unpack(y);
  if (a.kind == Parts::zero && b.kind == Parts::zero) return true;
  return a.kind == b.kind && a.negative == b.negative && a.exponent == b.exponent && a.significand == b.significand;
}

bool operator<(SoftExtended x, SoftExtended y) {
  if (x.is_nan() || y.is_nan()) return false;
  const Parts a = unpack(x), b = unpack(y);
  if (a.kind == Parts::zero && b.kind == Parts::zero) return false;
  const bool a_negative = a.kind != Parts::zero && a.negative, b_negative = b.kind != Parts::zero && b.negative;
  if (a_negative != b_negative) return a_negative;
  // Magnitudes: zero, then the finite values by exponent and significand, then infinity.
  const auto rank = [](const Parts& p) { return p.kind == Parts::zero ? 0 : p.kind == Parts::finite ? 1 : 2; };
  const auto smaller = [&](const Parts& u, const Parts& v) {
    if (rank(u) != rank(v)) return rank(u) < rank(v);
    if (rank(u) != 1) return false;
    return u.exponent < v.exponent || (u.exponent == v.exponent && u.significand < v.significand);
  };
  return a_negative ? smaller(b, a) : smaller(a, b);
}

namespace {

// A store to a binary format of `f`'s precision: sign, exponent field, then the fraction.
std::uint64_t store_bits(SoftExtended x, Format f) {
  const int fraction_bits = f.precision - 1;
  const int exponent_bits = f.precision == 24 ? 8 : 11;
  const std::uint64_t all_ones = (std::uint64_t{1} << exponent_bits) - 1;
  const std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
  const bool negative = (x.sign_exponent() & 0x8000u) != 0;
  const std::uint64_t sign = negative ? std::uint64_t{1} << (fraction_bits + exponent_bits) : 0;
  if (x.is_nan()) {  // quiet, with the significand's top fraction bits
    const std::uint64_t fraction = ((x.significand() & ~top_bit) >> (63 - fraction_bits)) | (std::uint64_t{1} << (fraction_bits - 1));
    return sign | (all_ones << fraction_bits) | fraction;
  }
  const Parts p = unpack(x);
  if (p.kind == Parts::infinite) return sign | (all_ones << fraction_bits);
  if (p.kind == Parts::zero) return sign;
  if (p.kind == Parts::nan) return sign | (all_ones << fraction_bits) | (std::uint64_t{1} << (fraction_bits - 1));
  const Rounded r = round_to(f, p.exponent, Wide{p.significand, 0});
  if (r.infinite) return sign | (all_ones << fraction_bits);
  return sign | (static_cast<std::uint64_t>(r.biased_exponent) << fraction_bits) | (r.significand & fraction_mask);
}

}  // namespace

SoftExtended::operator float() const {
  const auto bits = static_cast<std::uint32_t>(store_bits(*this, single_format));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

SoftExtended::operator double() const {
  const std::uint64_t bits = store_bits(*this, double_format);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

SoftExtended::operator std::int64_t() const {
  constexpr auto indefinite_integer = std::numeric_limits<std::int64_t>::min();
  const Parts p = unpack(*this);
  if (p.kind == Parts::zero) return 0;
  if (p.kind != Parts::finite || p.exponent >= 63) return indefinite_integer;  // -2^63 itself too
  if (p.exponent < 0) return 0;
  const std::uint64_t magnitude = p.significand >> (63 - p.exponent);
  return p.negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

namespace {

// A binary float of `fraction_bits` stored bits and an exponent of `exponent_bits` (with its
// bias) widened exactly: infinities and NaNs keep their payload as a quiet NaN, subnormals
// are normalised.
template <int exponent_bits, int fraction_bits>
SoftExtended widened(std::uint64_t bits) {
  constexpr int all_ones = (1 << exponent_bits) - 1, source_bias = all_ones >> 1;
  constexpr int payload_shift = 63 - fraction_bits;
  const bool negative = (bits >> (exponent_bits + fraction_bits)) != 0;
  const int e = static_cast<int>((bits >> fraction_bits) & static_cast<std::uint64_t>(all_ones));
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits) - 1);
  const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
  if (e == all_ones)
    return fraction == 0 ? signed_infinity(negative)
                         : SoftExtended::from_bits(static_cast<std::uint16_t>(sign | infinity_exponent),
                                                   top_bit | quiet_bit | (fraction << payload_shift));
  if (e == 0) {
    if (fraction == 0) return signed_zero(negative);
    const int shift = leading_zeros(fraction);
    return SoftExtended::from_bits(
        static_cast<std::uint16_t>(sign | (1 - source_bias - fraction_bits + 63 - shift + bias)), fraction << shift);
  }
  return SoftExtended::from_bits(static_cast<std::uint16_t>(sign | (e - source_bias + bias)),
                                 top_bit | (fraction << payload_shift));
}

}  // namespace

SoftExtended::SoftExtended(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  *this = widened<8, 23>(bits);
}

SoftExtended::SoftExtended(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  *this = widened<11, 52>(bits);
}

}  // namespace vornake
