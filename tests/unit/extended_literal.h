// Extended values in tests, the same on every target: from a double (exactly), from a hexadecimal
// literal with the suffix _x (0x1.ffffffp127_x, 0x1p-16400_x; the compiler refuses one that is not
// exactly an extended value), or by their bits.
//
// long double, where it holds 64 significant bits, also serves as a wide reference (the C
// library's logl, powl, strtold). What it is differs by target: the x87 format itself on x86 and
// i386 (its ten bytes are copied, least significant first, as the unit stores them); binary128 on
// aarch64, s390x and riscv64 and IBM double-double (106 bits, but only the binary64 exponent range)
// on ppc64el, where every extended value in range is one of its values and is converted exactly;
// binary64 on armhf and armel, too narrow: the comparisons that need it skip there (kWideLongDouble).
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "extended.h"

namespace testing_support {

// The double's value in the extended format, from its bits.
constexpr x87::Extended exact_extended(double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000u);
  auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (exponent == 0x7FF) {
    return {std::uint64_t{1} << 63 | fraction << 11, static_cast<std::uint16_t>(sign | 0x7FFF)};
  }
  if (exponent == 0 && fraction == 0) return {0, sign};
  std::uint64_t integer = exponent == 0 ? fraction : fraction | std::uint64_t{1} << 52;
  int shift = std::countl_zero(integer);
  int unbiased = (exponent == 0 ? -1022 : exponent - 1023) + 11 - shift;
  return {integer << shift, static_cast<std::uint16_t>(sign | (unbiased + 16383))};
}

// A test operand: a double (or an integer), a _x literal, or an extended value itself.
struct Ext {
  x87::Extended value;
  constexpr Ext(double number) : value(exact_extended(number)) {}  // NOLINT(google-explicit-constructor)
  constexpr Ext(x87::Extended bits) : value(bits) {}               // NOLINT(google-explicit-constructor)
  constexpr operator x87::Extended() const { return value; }       // NOLINT(google-explicit-constructor)
  constexpr Ext operator-() const { return x87::negate(value); }
  friend constexpr bool operator==(const Ext& a, const Ext& b) { return a.value == b.value; }
  friend void PrintTo(const Ext& operand, std::ostream* os) {
    *os << std::hex << std::uppercase << operand.value.sign_exponent << ':' << operand.value.significand
        << std::dec;
  }
};

namespace literal {

// "0x" hexadecimal digits with at most one point, "p", an optional sign and decimal digits: the
// value exactly, or a throw (in a constant expression: a compile error) when it is no extended value.
consteval x87::Extended parse_hexadecimal(const char* text) {
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) throw "an _x literal is hexadecimal";
  std::uint64_t digits = 0;
  int scale = 0;  // the value is digits * 2^scale
  bool point = false;
  const char* p = text + 2;
  for (;; ++p) {
    char c = *p;
    if (c == '.') {
      point = true;
      continue;
    }
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) break;
    if (digits >> 60 != 0) throw "more than 64 significant bits";
    digits = digits << 4 | static_cast<std::uint64_t>(digit);
    if (point) scale -= 4;
  }
  if (*p != 'p' && *p != 'P') throw "an _x literal needs its binary exponent";
  bool negative = *++p == '-';
  if (*p == '-' || *p == '+') ++p;
  int exponent = 0;
  for (; *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
  if (*p != '\0') throw "unexpected characters";
  scale += negative ? -exponent : exponent;
  if (digits == 0) return x87::zero();
  int shift = std::countl_zero(digits);
  int top = scale + 63 - shift;  // the exponent of the leading bit
  if (top > 16383) throw "beyond the extended range";
  if (top >= -16382) return {digits << shift, static_cast<std::uint16_t>(top + 16383)};
  int right = -16445 - scale;  // digits * 2^scale in units of the denormals, 2^-16445
  if (right <= 0) return {digits << -right, 0};
  if (right >= 64 || (digits & ((std::uint64_t{1} << right) - 1)) != 0)
    throw "not exactly an extended denormal";
  return {digits >> right, 0};
}

}  // namespace literal

consteval Ext operator""_x(const char* text) { return literal::parse_hexadecimal(text); }

// The neighbour of a finite nonzero value toward zero, at the extended precision.
inline x87::Extended next_toward_zero(x87::Extended value) {
  if (value.significand == std::uint64_t{1} << 63 && x87::biased_exponent(value) > 1) {
    return {~std::uint64_t{0}, static_cast<std::uint16_t>(value.sign_exponent - 1)};
  }
  return {value.significand - 1, value.sign_exponent};
}

// ---------------------------------------------------------------------------------------------
// long double as the wide reference

constexpr bool kWideLongDouble = LDBL_MANT_DIG >= 64;
constexpr const char* kNarrowLongDouble =
    "long double is binary64 on this target: no reference with the 64 bits this comparison needs";
// And 64 bits beyond the binary64 range too (not IBM double-double, whose low part underflows first).
constexpr bool kWideLongDoubleRange = kWideLongDouble && LDBL_MAX_EXP >= 16384;
constexpr const char* kNarrowLongDoubleRange =
    "long double has no 64 bits beyond the binary64 normal range on this target, as this comparison needs";

#if LDBL_MANT_DIG == 64
static_assert(std::endian::native == std::endian::little, "the x87 format is stored least significant first");

inline x87::Extended extended(long double value) {
  x87::Extended bits;
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return bits;
}

// A long double rounded to the extended format: on x86 it already is one.
inline x87::Extended nearest_extended(long double value) { return extended(value); }

inline long double as_long_double(x87::Extended value) {
  long double wide = 0;
  std::memcpy(&wide, &value.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&wide) + 8, &value.sign_exponent, 2);
  return wide;
}
#else
// Only values with at most 64 significant bits, in the x87 range and long double's (quiet NaNs
// lose their payload).
inline x87::Extended extended(long double value) {
  bool negative = std::signbit(value);
  if (std::isnan(value)) return x87::default_nan();
  if (std::isinf(value)) return x87::infinity(negative);
  if (value == 0) return x87::zero(negative);
  int exponent = 0;
  long double fraction = std::frexp(std::fabs(value), &exponent);  // in [1/2, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  x87::Exceptions exact = 0;
  x87::Extended magnitude = x87::from_scaled(significand, exponent - 64, exact);
  return negative ? x87::negate(magnitude) : magnitude;
}

// A wider long double rounded to nearest in the extended format: its top 64 significant bits plus
// the rest, each exact, added with the one rounding of the extended addition.
inline x87::Extended nearest_extended(long double value) {
  if (!std::isfinite(value) || value == 0) return extended(value);
  int exponent = 0;
  long double fraction = std::frexp(value, &exponent);
  long double top = std::ldexp(std::trunc(std::ldexp(fraction, 64)), exponent - 64);
  x87::Exceptions raised = 0;
  return x87::add(extended(top), extended(value - top), raised);
}

inline long double as_long_double(x87::Extended value) {
  bool negative = x87::is_negative(value);
  long double magnitude = 0;
  if (x87::is_nan(value)) {
    magnitude = NAN;
  } else if (!x87::is_finite(value)) {  // an infinity
    magnitude = INFINITY;
  } else {
    int exponent = x87::biased_exponent(value);
    magnitude =
        std::ldexp(static_cast<long double>(value.significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  }
  return negative ? -magnitude : magnitude;
}
#endif

}  // namespace testing_support

namespace x87 {
// Failure messages show the bits: sign and exponent, then the significand.
inline void PrintTo(const Extended& value, std::ostream* os) {
  *os << std::hex << std::uppercase << value.sign_exponent << ':' << value.significand << std::dec;
}
}  // namespace x87
