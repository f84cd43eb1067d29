// Extended values in tests, written as long double literals (0x1.ffffffp127L) or given by their
// bits. On x86 a long double is the x87 format itself and its ten bytes are copied; where long
// double is binary128 (aarch64), every x87 value is one of its values and is converted exactly.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "extended.h"

namespace testing_support {

#if LDBL_MANT_DIG == 64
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
static_assert(LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384, "long double must hold every x87 value");

// Only values with at most 64 significant bits, in the x87 range (quiet NaNs lose their payload).
inline x87::Extended extended(long double value) {
  bool negative = std::signbit(value);
  if (std::isnan(value)) return x87::default_nan();
  if (std::isinf(value)) return x87::infinity(negative);
  if (value == 0) return x87::zero(negative);
  int exponent = 0;
  long double fraction = std::frexp(std::fabs(value), &exponent);  // in [1/2, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  x87::Exceptions exact = 0;
  x87::Extended magnitude = x87::scaled(significand, exponent - 64, exact);
  return negative ? x87::negate(magnitude) : magnitude;
}

// A binary128 value rounded to nearest in the extended format: its top 64 significant bits plus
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
  } else if (x87::is_infinite(value)) {
    magnitude = INFINITY;
  } else {
    int exponent = x87::biased_exponent(value);
    magnitude =
        std::ldexp(static_cast<long double>(value.significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  }
  return negative ? -magnitude : magnitude;
}
#endif

// The neighbour of a finite nonzero value toward zero, at the extended precision.
inline x87::Extended next_toward_zero(x87::Extended value) {
  if (value.significand == std::uint64_t{1} << 63 && x87::biased_exponent(value) > 1) {
    return {~std::uint64_t{0}, static_cast<std::uint16_t>(value.sign_exponent - 1)};
  }
  return {value.significand - 1, value.sign_exponent};
}

// A test operand: a long double literal, or an extended value itself.
struct Ext {
  x87::Extended value;
  Ext(long double literal) : value(extended(literal)) {}  // NOLINT(google-explicit-constructor)
  Ext(x87::Extended bits) : value(bits) {}                // NOLINT(google-explicit-constructor)
  operator x87::Extended() const { return value; }        // NOLINT(google-explicit-constructor)
  Ext operator-() const { return x87::negate(value); }
  friend bool operator==(const Ext& a, const Ext& b) { return a.value == b.value; }
  friend void PrintTo(const Ext& operand, std::ostream* os) {
    *os << std::hex << std::uppercase << operand.value.sign_exponent << ':' << operand.value.significand
        << std::dec;
  }
};

}  // namespace testing_support

namespace x87 {
// Failure messages show the bits: sign and exponent, then the significand.
inline void PrintTo(const Extended& value, std::ostream* os) {
  *os << std::hex << std::uppercase << value.sign_exponent << ':' << value.significand << std::dec;
}
}  // namespace x87
