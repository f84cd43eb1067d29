// The x87 extended format in software: the same bits on every processor.
//
// Format: a 64-bit significand with an explicit integer bit (bit 63) and a 15-bit exponent with
// the bias 16383, with the sign at the top of the 16-bit sign_exponent, as the unit keeps it in
// memory. Normal numbers have the integer bit set; exponent 0 holds zeros and denormals
// (significand * 2^-16445); exponent 0x7FFF holds the infinities (significand 2^63) and the
// NaNs (integer bit set, the next bit the quiet bit).
//
// Every operation rounds its exact result once, to nearest with ties to even, at 64 bits of
// precision; results below the normal range are denormalised first and then rounded (gradual
// underflow). What they do with special operands is what the unit does with its exceptions masked:
//   - A NaN operand gives that NaN, quieted. Of two NaNs the result is the one with the larger
//     significand; equal significands: the positive one. A signalling NaN operand raises invalid.
//     Subtraction does not change the sign of a NaN subtrahend.
//   - inf - inf (after the signs), 0 * inf, 0 / 0, inf / inf and the square root of a negative
//     number raise invalid and give the default NaN (negative, significand 0xC000000000000000).
//   - A finite nonzero number divided by zero raises zero_divide and gives an infinity.
//   - A result beyond the largest finite value raises overflow and gives an infinity (or, when
//     rounding toward zero, the largest finite value).
//   - Exact zero results: +0, except (-0) + (-0), (-0) - (+0) and the signed zeros of * and /.
// Underflow and inexact results are not reported. The encodings the unit no longer accepts
// (unnormals, pseudo-infinities, pseudo-NaNs) never arise here; as operands they are invalid.
// Pseudo-denormals (exponent 0, integer bit set) are read with the smallest normal exponent.
//
// Conversions: from float, double and 64-bit integers exact (a signalling NaN is quieted); to
// float and double rounded once, to nearest with ties to even or toward zero, subnormal results
// kept; a NaN keeps its sign and the top bits of its payload, quieted (a signalling NaN raises
// invalid).
//
// The operations add to the flags in `raised` and never clear them, like the unit's status word.
//
// The loads are inline, so that the compiler converts a constant once, where it is built: a normal
// value is moved into place with constant shifts; the other values go to widened_rare().
#pragma once

#include <bit>
#include <cstdint>

namespace x87 {

struct Extended {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;  // sign bit 15; biased exponent in bits 0-14
  friend bool operator==(const Extended&, const Extended&) = default;  // the same bits
};

using Exceptions = unsigned;
// The bits of the unit's status word.
constexpr Exceptions kInvalid = 0x01;
constexpr Exceptions kZeroDivide = 0x04;
constexpr Exceptions kOverflow = 0x08;

enum class Rounding { nearest, toward_zero };

namespace detail {

// A binary format: its significand bits (the integer bit, implicit or not, included) and its
// exponent bits; the exponent of its smallest normal is 1 - bias, of its largest finite value bias.
struct Format {
  int precision;
  int exponent_bits;
  constexpr int bias() const { return (1 << (exponent_bits - 1)) - 1; }
  constexpr int min_exponent() const { return 1 - bias(); }
  constexpr int max_exponent() const { return bias(); }
};
inline constexpr Format kFloatFormat{24, 8};
inline constexpr Format kDoubleFormat{53, 11};
inline constexpr Format kExtendedFormat{64, 15};

// Zeros, subnormals, infinities and NaNs of a binary interchange format, given by its bits (the
// exponent field zero or all ones; nothing else).
Extended widened_rare(std::uint64_t bits, const Format& format);

// A binary interchange value, given by its bits, in the extended format: exactly.
template <const Format& format>
constexpr Extended widened(std::uint64_t bits) {
  constexpr int fraction_bits = format.precision - 1;
  constexpr std::uint64_t all_exponent = (std::uint64_t{1} << format.exponent_bits) - 1;
  std::uint64_t exponent = (bits >> fraction_bits) & all_exponent;
  if (exponent == 0 || exponent == all_exponent) return widened_rare(bits, format);
  // The exponent's lowest bit lands on the integer bit, which a normal value has set.
  std::uint64_t significand = bits << (63 - fraction_bits) | std::uint64_t{1} << 63;
  auto sign = static_cast<unsigned>(bits >> (fraction_bits + format.exponent_bits)) << 15;
  int biased = static_cast<int>(exponent) - format.bias() + kExtendedFormat.bias();
  return {significand, static_cast<std::uint16_t>(sign | static_cast<unsigned>(biased))};
}

}  // namespace detail

constexpr Extended from_float(float value) {
  return detail::widened<detail::kFloatFormat>(std::bit_cast<std::uint32_t>(value));
}
constexpr Extended from_double(double value) {
  return detail::widened<detail::kDoubleFormat>(std::bit_cast<std::uint64_t>(value));
}
Extended from_uint64(std::uint64_t value);
// significand * 2^exponent2, rounded to nearest (an infinity beyond the range, raising overflow).
Extended from_scaled(std::uint64_t significand, int exponent2, Exceptions& raised);
// value * 2^exponent2, rounded to nearest.
Extended scale(Extended value, int exponent2, Exceptions& raised);

Extended add(Extended a, Extended b, Exceptions& raised);
Extended sub(Extended a, Extended b, Exceptions& raised);
Extended mul(Extended a, Extended b, Exceptions& raised);
Extended div(Extended a, Extended b, Exceptions& raised);
Extended sqrt(Extended value, Exceptions& raised);
// The power routine's x^1.5: value * sqrt(value) with a single rounding: the root is carried to about
// 128 bits into the product, so the result is the correctly rounded one unless the exact value
// lies within about 2^-60 units of a tie. Special operands as for mul(value, sqrt(value)).
Extended times_square_root(Extended value, Exceptions& raised);

float to_float(Extended value, Rounding rounding, Exceptions& raised);
double to_double(Extended value, Rounding rounding, Exceptions& raised);

// Sign and magnitude, for NaNs too, raising nothing.
constexpr Extended negate(Extended value) {
  return {value.significand, static_cast<std::uint16_t>(value.sign_exponent ^ 0x8000u)};
}
constexpr Extended magnitude(Extended value) {
  return {value.significand, static_cast<std::uint16_t>(value.sign_exponent & 0x7FFFu)};
}
constexpr bool is_negative(Extended value) { return (value.sign_exponent & 0x8000u) != 0; }
constexpr int biased_exponent(Extended value) { return value.sign_exponent & 0x7FFF; }
constexpr bool is_nan(Extended value) {
  return biased_exponent(value) == 0x7FFF && value.significand != std::uint64_t{1} << 63;
}
constexpr bool is_finite(Extended value) { return biased_exponent(value) != 0x7FFF; }
constexpr bool is_zero(Extended value) { return biased_exponent(value) == 0 && value.significand == 0; }

// The ordered comparison, as the unit compares: -0 is not below +0, and a NaN is unordered (false).
bool less(Extended a, Extended b);

constexpr Extended zero(bool negative = false) {
  return {0, negative ? std::uint16_t{0x8000} : std::uint16_t{0}};
}
constexpr Extended infinity(bool negative = false) {
  return {std::uint64_t{1} << 63, negative ? std::uint16_t{0xFFFF} : std::uint16_t{0x7FFF}};
}
constexpr Extended largest() { return {~std::uint64_t{0}, 0x7FFE}; }
// 2^k, for k in the normal range (-16382 to 16383).
constexpr Extended power_of_two(int k) {
  return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(k + 16383)};
}
constexpr Extended default_nan() { return {0xC000000000000000u, 0xFFFF}; }  // the unit's "indefinite"

}  // namespace x87
