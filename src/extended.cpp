#include "extended.h"

#include <bit>
#include <utility>

#include "uint128.h"

namespace x87 {
namespace {

using u128 = wide::UInt128;

constexpr int kBias = 16383;
constexpr int kSpecialExponent = 0x7FFF;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// A finite nonzero magnitude: significand (bit 127 set) * 2^(exponent - 127).
struct Unpacked {
  bool negative;
  int exponent;
  u128 significand;
};

enum class Kind { zero, finite, infinite, nan, unsupported };

Kind kind_of(Extended value) {
  int exponent = biased_exponent(value);
  bool integer_bit = (value.significand & kIntegerBit) != 0;
  if (exponent == 0) return value.significand == 0 ? Kind::zero : Kind::finite;
  if (!integer_bit) return Kind::unsupported;  // unnormal, pseudo-infinity or pseudo-NaN
  if (exponent != kSpecialExponent) return Kind::finite;
  return value.significand == kIntegerBit ? Kind::infinite : Kind::nan;
}

// A normal number: the integer bit set, the exponent inside the range. With both operands normal
// an operation goes straight to its exact result; other operands are looked at by their kind.
constexpr bool is_normal(Extended value) {
  return (value.significand & kIntegerBit) != 0 &&
         static_cast<unsigned>(biased_exponent(value) - 1) < static_cast<unsigned>(kSpecialExponent - 1);
}

// A nonzero integer magnitude times a power of two, normalised.
Unpacked from_integer(bool negative, std::uint64_t integer, int exponent2) {
  int shift = std::countl_zero(integer);
  return {negative, exponent2 + 63 - shift, u128(integer << shift, 0)};
}

Unpacked unpack(Extended value) {
  int exponent = biased_exponent(value);
  if (exponent != 0) return {is_negative(value), exponent - kBias, u128(value.significand, 0)};
  // Denormals (and pseudo-denormals) carry the exponent of the smallest normal.
  return from_integer(is_negative(value), value.significand, 1 - kBias - 63);
}

using detail::Format;
using detail::kDoubleFormat;
using detail::kExtendedFormat;
using detail::kFloatFormat;
static_assert(kExtendedFormat.bias() == kBias);

// A rounded magnitude: integer * 2^unit, integer below 2^precision; or an infinity.
struct Rounded {
  std::uint64_t integer;
  int unit;
  bool infinite;
};

// The rounding of every operation and every store: to the format's precision, denormalised below
// its normal range, with overflow to an infinity (nearest) or to the largest value (toward zero).
// round_extended() and narrowed() have short ways for normal results, which compute what this
// computes for them (the tests hold them against the unit over random and edge operands).
Rounded round_to(const Format& format, const Unpacked& x, Rounding rounding, Exceptions& raised) {
  int top = x.exponent < format.min_exponent() ? format.min_exponent() : x.exponent;
  int unit = top - (format.precision - 1);
  // The significand's own unit is 2^(x.exponent - 127); at least 64 of its bits go.
  long long dropped = static_cast<long long>(unit) - (x.exponent - 127);
  std::uint64_t integer = 0;
  u128 rest = x.significand;
  u128 half = 0;  // 0: the rest is below half a unit whatever it is
  if (dropped < 128) {
    auto count = static_cast<int>(dropped);
    integer = (x.significand >> count).low();
    rest = x.significand & ((u128(1) << count) - 1);
    half = u128(1) << (count - 1);
  } else if (dropped == 128) {
    half = u128(1) << 127;
  }
  bool up =
      rounding == Rounding::nearest && half != 0 && (rest > half || (rest == half && (integer & 1) != 0));
  if (up && ++integer == (format.precision == 64 ? 0 : std::uint64_t{1} << format.precision)) {
    integer = std::uint64_t{1} << (format.precision - 1);  // carried into the next binade
    ++unit;
  }
  bool normal = (integer >> (format.precision - 1)) != 0;
  if (normal && unit + format.precision - 1 > format.max_exponent()) {
    raised |= kOverflow;
    if (rounding == Rounding::nearest) return {0, 0, true};
    std::uint64_t all_ones =
        format.precision == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << format.precision) - 1;
    return {all_ones, format.max_exponent() - (format.precision - 1), false};
  }
  return {integer, unit, false};
}

Extended pack(bool negative, const Rounded& rounded) {
  if (rounded.infinite) return infinity(negative);
  int exponent = (rounded.integer & kIntegerBit) != 0 ? rounded.unit + 63 + kBias : 0;
  auto sign = static_cast<unsigned>(negative) << 15;
  return {rounded.integer, static_cast<std::uint16_t>(sign | static_cast<unsigned>(exponent))};
}

// An operation's exact result (its significand's bits below the 128 or'ed into the lowest one)
// rounded to the extended format, the way round_to() does; the short way for the normal range.
Extended round_extended(const Unpacked& x, Exceptions& raised) {
  int biased = x.exponent + kBias;
  if (biased < 1 || biased >= kSpecialExponent)
    return pack(x.negative, round_to(kExtendedFormat, x, Rounding::nearest, raised));
  // A normal result: the top 64 bits, rounded by the lower 64.
  std::uint64_t integer = x.significand.high();
  std::uint64_t rest = x.significand.low();
  if (rest > kIntegerBit || (rest == kIntegerBit && (integer & 1) != 0)) {
    if (++integer == 0) {
      integer = kIntegerBit;
      if (++biased == kSpecialExponent) {
        raised |= kOverflow;
        return infinity(x.negative);
      }
    }
  }
  auto sign = static_cast<unsigned>(x.negative) << 15;
  return {integer, static_cast<std::uint16_t>(sign | static_cast<unsigned>(biased))};
}

// An exact value of at most 64 significant bits in the normal range: no rounding to do.
Extended exact_extended(bool negative, std::uint64_t integer, int exponent2) {
  int shift = std::countl_zero(integer);
  auto sign = static_cast<unsigned>(negative) << 15;
  auto biased = static_cast<unsigned>(exponent2 + 63 - shift + kBias);
  return {integer << shift, static_cast<std::uint16_t>(sign | biased)};
}

Extended invalid(Exceptions& raised) {
  raised |= kInvalid;
  return default_nan();
}

Extended quieted(Extended nan, Exceptions& raised) {
  if ((nan.significand & kQuietBit) == 0) raised |= kInvalid;  // a signalling NaN
  nan.significand |= kQuietBit;
  return nan;
}

// At least one operand is a NaN: the unit's choice between them.
Extended propagated(Extended a, Extended b, Exceptions& raised) {
  if (!is_nan(b)) return quieted(a, raised);
  if (!is_nan(a)) return quieted(b, raised);
  bool quiet_a = (a.significand & kQuietBit) != 0;
  bool quiet_b = (b.significand & kQuietBit) != 0;
  Extended chosen = a;
  if (quiet_a != quiet_b) {
    chosen = quiet_a ? a : b;
  } else if (a.significand != b.significand) {
    chosen = a.significand > b.significand ? a : b;
  } else if (is_negative(a)) {
    chosen = b;
  }
  quieted(a, raised);
  quieted(b, raised);
  return quieted(chosen, raised);
}

// a + b with b's sign already applied; both nonzero and finite.
Extended add_finite(Unpacked a, Unpacked b, Exceptions& raised) {
  if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) std::swap(a, b);
  u128 larger = a.significand >> 1;  // a bit of headroom for the carry
  u128 smaller = b.significand >> 1;
  long long distance = static_cast<long long>(a.exponent) - b.exponent;
  if (distance >= 128) {
    smaller = 1;  // only a sticky bit is left of it
  } else if (distance > 0) {
    auto count = static_cast<int>(distance);
    bool sticky = (smaller & ((u128(1) << count) - 1)) != 0;
    smaller = (smaller >> count) | u128(sticky);
  }
  u128 sum = a.negative == b.negative ? larger + smaller : larger - smaller;
  if (sum == 0) return zero();  // an exact cancellation is +0
  int shift = std::countl_zero(sum.high());
  if (shift == 64) shift += std::countl_zero(sum.low());
  return round_extended({a.negative, a.exponent + 1 - shift, sum << shift}, raised);
}

// A pseudo-denormal (exponent 0 with the integer bit set) comes out of an exact sum as the
// normal number of the same value.
Extended normalised(Extended value) {
  if (biased_exponent(value) == 0 && (value.significand & kIntegerBit) != 0) value.sign_exponent |= 1;
  return value;
}

Extended add_signed(Extended a, Extended b, bool subtract, Exceptions& raised) {
  if (!is_normal(a) || !is_normal(b)) {
    Kind kind_a = kind_of(a);
    Kind kind_b = kind_of(b);
    if (kind_a == Kind::unsupported || kind_b == Kind::unsupported) return invalid(raised);
    if (kind_a == Kind::nan || kind_b == Kind::nan) return propagated(a, b, raised);
    Extended addend = subtract ? negate(b) : b;
    if (kind_a == Kind::infinite)
      return kind_b == Kind::infinite && is_negative(a) != is_negative(addend) ? invalid(raised) : a;
    if (kind_b == Kind::infinite) return addend;
    if (kind_a == Kind::zero)
      return kind_b == Kind::zero ? zero(is_negative(a) && is_negative(addend)) : normalised(addend);
    if (kind_b == Kind::zero) return normalised(a);
  }
  return add_finite(unpack(a), unpack(subtract ? negate(b) : b), raised);
}

// The integer square root of a from 2^30 up, below 2^32: Newton's step from above, floor((s + a/s) / 2),
// stays at or above the root and falls until it stops.
std::uint32_t integer_sqrt32(std::uint32_t a) {
  std::uint32_t s = 0x8000 + (a >> 17);  // at or above sqrt(a) from 2^30 to 2^32, by 25 % at most
  for (;;) {
    std::uint32_t next = (s + a / s) >> 1;
    if (next >= s) return s;
    s = next;
  }
}

// The integer square root of m, for m from 2^126 up, below 2^128: from 2^63 up, below 2^64. The
// root of the top 32 bits, then two of Newton's steps from above, each doubling the bits: on
// b = m.high() from (s + 1) 2^16, and on m from (t + 1) 2^32, their quotients divisions by 32 bits
// (divide_step). A step from x above the root r leaves it within (x - r)^2 / 2r + 1 above: below 2
// after the first, whose start is within 2^-15 of it, and below 4 after the second (2^-31).
std::uint64_t integer_sqrt(u128 m) {
  using wide::divide_step;
  std::uint64_t b = m.high();                                                 // from 2^62 up
  std::uint32_t s = integer_sqrt32(static_cast<std::uint32_t>(b >> 32)) + 1;  // (s 2^16)^2 > b
  std::uint32_t rest = 0;
  std::uint64_t quotient =
      static_cast<std::uint64_t>(divide_step(0, static_cast<std::uint32_t>(b >> 48), s, rest)) << 32;
  quotient |= divide_step(rest, static_cast<std::uint32_t>(b >> 16), s, rest);  // b / (s 2^16)
  std::uint64_t t = ((static_cast<std::uint64_t>(s) << 16) + quotient) >> 1;
  if (t > 0xFFFFFFFFu) t = 0xFFFFFFFFu;
  while (t * t > b) --t;    // floor(sqrt(b)), from 2^31 up
  std::uint64_t d = t + 1;  // (d 2^32)^2 > m
  u128 quotient_of_m = b;   // m / (d 2^32) for d = 2^32
  if (d < std::uint64_t{1} << 32) {
    auto divisor = static_cast<std::uint32_t>(d);
    std::uint32_t high = divide_step(0, static_cast<std::uint32_t>(b >> 32), divisor, rest);
    std::uint32_t middle = divide_step(rest, static_cast<std::uint32_t>(b), divisor, rest);
    std::uint32_t low = divide_step(rest, static_cast<std::uint32_t>(m.low() >> 32), divisor, rest);
    quotient_of_m = u128(high, static_cast<std::uint64_t>(middle) << 32 | low);
  }
  u128 next = ((u128(d) << 32) + quotient_of_m) >> 1;
  std::uint64_t root = next.high() != 0 ? ~std::uint64_t{0} : next.low();
  while (u128::product(root, root) > m) --root;
  return root;
}

// The bits of a value of a binary interchange format.
std::uint64_t interchange_bits(const Format& format, bool negative, std::uint64_t exponent,
                               std::uint64_t fraction) {
  int fraction_bits = format.precision - 1;
  return static_cast<std::uint64_t>(negative) << (fraction_bits + format.exponent_bits) |
         exponent << fraction_bits | fraction;
}

// The general way of narrowed(): any value, any rounded result.
std::uint64_t narrowed_general(const Format& format, Extended value, Rounding rounding, Exceptions& raised) {
  std::uint64_t all_exponent = (std::uint64_t{1} << format.exponent_bits) - 1;
  int fraction_bits = format.precision - 1;
  std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
  std::uint64_t quiet = std::uint64_t{1} << (fraction_bits - 1);
  bool negative = is_negative(value);
  switch (kind_of(value)) {
    case Kind::zero: return interchange_bits(format, negative, 0, 0);
    case Kind::infinite: return interchange_bits(format, negative, all_exponent, 0);
    case Kind::nan: {
      if ((value.significand & kQuietBit) == 0) raised |= kInvalid;  // a signalling NaN
      std::uint64_t payload = (value.significand >> (63 - fraction_bits)) & fraction_mask;
      return interchange_bits(format, negative, all_exponent, payload | quiet);
    }
    case Kind::unsupported:  // the default NaN
      raised |= kInvalid;
      return interchange_bits(format, true, all_exponent, quiet);
    case Kind::finite: break;
  }
  Rounded rounded = round_to(format, unpack(value), rounding, raised);
  if (rounded.infinite) return interchange_bits(format, negative, all_exponent, 0);
  bool normal = (rounded.integer >> fraction_bits) != 0;
  std::uint64_t exponent =
      normal ? static_cast<std::uint64_t>(rounded.unit + fraction_bits + format.bias()) : 0;
  return interchange_bits(format, negative, exponent, rounded.integer & fraction_mask);
}

// value rounded to a binary interchange format, as its bits. The short way: a normal value whose
// rounded result is normal in the format keeps its top bits and rounds by the rest, as round_to()
// does; a carry out of the significand adds one to the exponent field by itself.
template <const Format& format>
std::uint64_t narrowed(Extended value, Rounding rounding, Exceptions& raised) {
  constexpr int fraction_bits = format.precision - 1;
  constexpr int dropped = 63 - fraction_bits;
  constexpr std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  constexpr std::uint64_t infinite_field = ((std::uint64_t{1} << format.exponent_bits) - 1) << fraction_bits;
  int exponent = biased_exponent(value) - kBias;
  if ((value.significand & kIntegerBit) != 0 && exponent >= format.min_exponent() &&
      exponent <= format.max_exponent()) {
    std::uint64_t integer = value.significand >> dropped;  // from 2^fraction_bits up
    std::uint64_t rest = value.significand & (2 * half - 1);
    if (rounding == Rounding::nearest && (rest > half || (rest == half && (integer & 1) != 0))) ++integer;
    // The integer bit adds one to the field: hence the exponent's own field less one.
    std::uint64_t magnitude =
        (static_cast<std::uint64_t>(exponent + format.bias() - 1) << fraction_bits) + integer;
    if (magnitude < infinite_field) return interchange_bits(format, is_negative(value), 0, magnitude);
  }
  return narrowed_general(format, value, rounding, raised);  // overflow comes this way
}

// The ordering key of a magnitude (finite or infinite, canonical encodings).
u128 magnitude_key(Extended value) {
  int exponent = biased_exponent(value);
  if (exponent == 0 && (value.significand & kIntegerBit) != 0) exponent = 1;  // pseudo-denormal
  return u128(static_cast<std::uint64_t>(exponent), value.significand);
}

bool unordered(Extended a, Extended b) {
  Kind kind_a = kind_of(a);
  Kind kind_b = kind_of(b);
  return kind_a == Kind::nan || kind_a == Kind::unsupported || kind_b == Kind::nan ||
         kind_b == Kind::unsupported;
}

// Exponents beyond this are beyond every range by far, and the sums on them stay far from int's limits.
constexpr int kBeyondAnyRange = 1 << 20;

int clamped(int exponent2) {
  if (exponent2 > kBeyondAnyRange) return kBeyondAnyRange;
  return exponent2 < -kBeyondAnyRange ? -kBeyondAnyRange : exponent2;
}

// The product of two finite nonzero magnitudes, rounded once.
Extended multiplied(const Unpacked& x, const Unpacked& y, Exceptions& raised) {
  u128 product = u128::product(x.significand.high(), y.significand.high());  // from 2^126 up
  bool carried = (product >> 127) != 0;
  return round_extended({x.negative != y.negative, x.exponent + y.exponent + (carried ? 1 : 0),
                         carried ? product : product << 1},
                        raised);
}

// The quotient of two finite nonzero magnitudes, rounded once: 64 quotient bits from 2^63 up,
// then 64 more and a sticky bit from the remainders. Each remainder is below the divisor, so its
// low 64 bits are all of it: the dividend's less the quotient times the divisor, modulo 2^64.
Extended divided(const Unpacked& x, const Unpacked& y, Exceptions& raised) {
  std::uint64_t dividend = x.significand.high();
  std::uint64_t divisor = y.significand.high();
  bool smaller = dividend < divisor;
  u128 numerator = smaller ? u128(dividend, 0) : u128(dividend >> 1, dividend << 63);
  std::uint64_t high = (numerator / divisor).low();
  std::uint64_t remainder = numerator.low() - high * divisor;
  std::uint64_t low = (u128(remainder, 0) / divisor).low();
  bool sticky = low * divisor != 0;  // the second remainder is 0 - low * divisor, modulo 2^64
  u128 quotient = u128(high, low) | u128(sticky);
  return round_extended({x.negative != y.negative, x.exponent - y.exponent - (smaller ? 1 : 0), quotient},
                        raised);
}

}  // namespace

// The exponent field all ones (an infinity or a NaN) or zero (a zero or a subnormal).
Extended detail::widened_rare(std::uint64_t bits, const Format& format) {
  int fraction_bits = format.precision - 1;
  bool negative = (bits >> (format.exponent_bits + fraction_bits)) != 0;
  std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits) - 1);
  if ((bits >> fraction_bits & 1) != 0) {  // the exponent field's lowest bit: all ones
    Extended special{kIntegerBit | fraction << (63 - fraction_bits), 0x7FFF};
    if (fraction != 0) special.significand |= kQuietBit;  // a signalling NaN is quieted
    return negative ? negate(special) : special;
  }
  if (fraction == 0) return zero(negative);
  return exact_extended(negative, fraction, 1 - format.bias() - fraction_bits);
}

Extended from_uint64(std::uint64_t value) { return value == 0 ? zero() : exact_extended(false, value, 0); }

Extended from_scaled(std::uint64_t significand, int exponent2, Exceptions& raised) {
  return significand == 0 ? zero()
                          : round_extended(from_integer(false, significand, clamped(exponent2)), raised);
}

Extended scale(Extended value, int exponent2, Exceptions& raised) {
  switch (kind_of(value)) {
    case Kind::zero:
    case Kind::infinite: return value;
    case Kind::nan: return quieted(value, raised);
    case Kind::unsupported: return invalid(raised);
    case Kind::finite: break;
  }
  Unpacked x = unpack(value);
  x.exponent += clamped(exponent2);
  return round_extended(x, raised);
}

Extended add(Extended a, Extended b, Exceptions& raised) { return add_signed(a, b, false, raised); }
Extended sub(Extended a, Extended b, Exceptions& raised) { return add_signed(a, b, true, raised); }

Extended mul(Extended a, Extended b, Exceptions& raised) {
  if (!is_normal(a) || !is_normal(b)) {
    Kind kind_a = kind_of(a);
    Kind kind_b = kind_of(b);
    if (kind_a == Kind::unsupported || kind_b == Kind::unsupported) return invalid(raised);
    if (kind_a == Kind::nan || kind_b == Kind::nan) return propagated(a, b, raised);
    bool negative = is_negative(a) != is_negative(b);
    if (kind_a == Kind::infinite || kind_b == Kind::infinite) {
      return kind_a == Kind::zero || kind_b == Kind::zero ? invalid(raised) : infinity(negative);
    }
    if (kind_a == Kind::zero || kind_b == Kind::zero) return zero(negative);
  }
  return multiplied(unpack(a), unpack(b), raised);
}

Extended div(Extended a, Extended b, Exceptions& raised) {
  if (!is_normal(a) || !is_normal(b)) {
    Kind kind_a = kind_of(a);
    Kind kind_b = kind_of(b);
    if (kind_a == Kind::unsupported || kind_b == Kind::unsupported) return invalid(raised);
    if (kind_a == Kind::nan || kind_b == Kind::nan) return propagated(a, b, raised);
    bool negative = is_negative(a) != is_negative(b);
    if (kind_a == Kind::infinite) return kind_b == Kind::infinite ? invalid(raised) : infinity(negative);
    if (kind_b == Kind::infinite) return zero(negative);
    if (kind_b == Kind::zero) {
      if (kind_a == Kind::zero) return invalid(raised);
      raised |= kZeroDivide;
      return infinity(negative);
    }
    if (kind_a == Kind::zero) return zero(negative);
  }
  return divided(unpack(a), unpack(b), raised);
}

Extended sqrt(Extended value, Exceptions& raised) {
  switch (kind_of(value)) {
    case Kind::zero: return value;
    case Kind::nan: return quieted(value, raised);
    case Kind::unsupported: return invalid(raised);
    case Kind::infinite: return is_negative(value) ? invalid(raised) : value;
    case Kind::finite: break;
  }
  if (is_negative(value)) return invalid(raised);
  Unpacked x = unpack(value);
  // An even power of two out of the radicand: m * 2^(2k), m from 2^126 up, below 2^128.
  bool odd = (x.exponent & 1) != 0;
  u128 m = odd ? x.significand : x.significand >> 1;
  std::uint64_t root = integer_sqrt(m);
  u128 rest = m - u128::product(root, root);  // from 0 to 2 root; never a tie
  std::uint64_t below = rest == 0 ? 0 : rest > root ? (std::uint64_t{1} << 63) | 1 : 1;
  return round_extended({false, x.exponent >> 1, u128(root, below)}, raised);
}

Extended times_square_root(Extended value, Exceptions& raised) {
  if (kind_of(value) != Kind::finite || is_negative(value)) return mul(value, sqrt(value, raised), raised);
  Unpacked x = unpack(value);
  bool odd = (x.exponent & 1) != 0;
  u128 m = odd ? x.significand : x.significand >> 1;
  std::uint64_t root = integer_sqrt(m);
  // The root's next 64 bits: sqrt(m) - root = rest / (root + sqrt(m)), about rest / (2 root),
  // an estimate high by at most one unit of those bits.
  u128 rest = m - u128::product(root, root);
  u128 next = (rest << 63) / root;
  std::uint64_t below = next.high() != 0 ? ~std::uint64_t{0} : next.low();
  std::uint64_t significand = x.significand.high();
  u128 high = u128::product(significand, root);  // from 2^126 up
  u128 low = u128::product(significand, below);
  u128 top = high + low.high();
  bool sticky = low.low() != 0 || rest != 0;
  int exponent = x.exponent + (x.exponent >> 1);
  if ((top >> 127) == 0) {
    top = top << 1 | u128(low.low() >> 63);
  } else {
    ++exponent;
  }
  return round_extended({false, exponent, top | u128(sticky)}, raised);
}

float to_float(Extended value, Rounding rounding, Exceptions& raised) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(narrowed<kFloatFormat>(value, rounding, raised)));
}

double to_double(Extended value, Rounding rounding, Exceptions& raised) {
  return std::bit_cast<double>(narrowed<kDoubleFormat>(value, rounding, raised));
}

bool less(Extended a, Extended b) {
  if (unordered(a, b) || (is_zero(a) && is_zero(b))) return false;
  if (is_negative(a) != is_negative(b)) return is_negative(a);
  return is_negative(a) ? magnitude_key(b) < magnitude_key(a) : magnitude_key(a) < magnitude_key(b);
}

}  // namespace x87
