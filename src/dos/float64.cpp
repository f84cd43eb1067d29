// Addition, multiplication and division of binary64 for the DOS build, in place of soft-fp's: the
// first two carry a run's arithmetic (the double-double kernels of the power routine), so they
// take the short way, on the bits with 64-bit integers; the division is small. Round to nearest,
// ties to even; NaNs as the SSE unit gives them: the first NaN operand quieted, the default NaN
// (negative, quiet) for an invalid operation. Built at -O2: the compiler's shift helpers must not
// be called from here.
#include <bit>
#include <cstdint>
#include <utility>

namespace {

using u64 = std::uint64_t;

constexpr u64 kSign = u64{1} << 63;
constexpr u64 kExponentField = u64{0x7FF} << 52;
constexpr u64 kFraction = (u64{1} << 52) - 1;
constexpr u64 kImplicit = u64{1} << 52;
constexpr u64 kQuiet = u64{1} << 51;
constexpr u64 kDefaultNaN = 0xFFF8000000000000u;
constexpr int kMaxExponent = 0x7FF;

int exponent_of(u64 bits) { return static_cast<int>(bits >> 52) & kMaxExponent; }
bool is_nan(u64 bits) { return (bits & ~kSign) > kExponentField; }

// m with its leading bit at 55 (or below it, for a subnormal, with exponent 1), three bits beyond
// the 53 of the result; exponent the biased one of bit 55. Rounded once, packed, infinity beyond.
u64 round_and_pack(u64 sign, int exponent, u64 m) {
  u64 beyond = m & 7;
  m >>= 3;
  if (beyond > 4 || (beyond == 4 && (m & 1) != 0)) ++m;
  // A carry into bit 53, or a subnormal's into bit 52, raises the exponent field by itself. The
  // exponent is below 4096 (a product's at most 3070), so the field cannot wrap past 64 bits.
  u64 bits = (static_cast<u64>(exponent - 1) << 52) + m;
  return bits >= kExponentField ? sign | kExponentField : sign | bits;
}

// The significand with its implicit bit, and the exponent of a subnormal taken as 1.
u64 significand(u64 bits, int* exponent) {
  *exponent = exponent_of(bits);
  u64 m = bits & kFraction;
  if (*exponent == 0) {
    *exponent = 1;
    return m;
  }
  return m | kImplicit;
}

// m shifted right by count, the bits shifted out kept as one sticky bit.
u64 shift_right_sticky(u64 m, int count) {
  if (count <= 0) return m;
  if (count >= 64) return m != 0 ? 1 : 0;
  return (m >> count) | ((m << (64 - count)) != 0 ? 1 : 0);
}

bool not_finite(u64 bits) { return (bits & kExponentField) == kExponentField; }

u64 add_bits(u64 a, u64 b) {
  if (not_finite(a) || not_finite(b)) {
    if (is_nan(a)) return a | kQuiet;
    if (is_nan(b)) return b | kQuiet;
    if (not_finite(a) && not_finite(b) && ((a ^ b) & kSign) != 0) return kDefaultNaN;  // inf - inf
    return not_finite(a) ? a : b;
  }
  if ((a & ~kSign) < (b & ~kSign)) std::swap(a, b);             // |a| >= |b|
  if ((b & ~kSign) == 0) return (a & ~kSign) == 0 ? a & b : a;  // -0 only from -0 + -0
  int exponent = 0;
  int b_exponent = 0;
  u64 m = significand(a, &exponent) << 3;
  u64 mb = shift_right_sticky(significand(b, &b_exponent) << 3, exponent - b_exponent);
  u64 sign = a & kSign;
  if (((a ^ b) & kSign) == 0) {
    m += mb;
    if (m >= u64{1} << 56) {
      m = shift_right_sticky(m, 1);
      ++exponent;
    }
    return round_and_pack(sign, exponent, m);
  }
  m -= mb;
  if (m == 0) return 0;                // an exact cancellation is +0
  int shift = __builtin_clzll(m) - 8;  // to bring the leading bit to 55
  if (shift > exponent - 1) shift = exponent - 1;
  if (shift > 0) {
    m <<= shift;
    exponent -= shift;
  }
  return round_and_pack(sign, exponent, m);
}

// The significand with its leading bit at 52 and the exponent to match, subnormals included.
u64 normalised(u64 bits, int* exponent) {
  u64 m = significand(bits, exponent);
  if ((m & kImplicit) != 0) return m;  // a normal number already is
  int shift = __builtin_clzll(m) - 11;
  *exponent -= shift;
  return m << shift;
}

u64 mul_bits(u64 a, u64 b) {
  u64 sign = (a ^ b) & kSign;
  if (not_finite(a) || not_finite(b)) {
    if (is_nan(a)) return a | kQuiet;
    if (is_nan(b)) return b | kQuiet;
    if ((a & ~kSign) == 0 || (b & ~kSign) == 0) return kDefaultNaN;  // infinity times zero
    return sign | kExponentField;
  }
  if ((a & ~kSign) == 0 || (b & ~kSign) == 0) return sign;
  int a_exponent = 0;
  int b_exponent = 0;
  u64 ma = normalised(a, &a_exponent);
  u64 mb = normalised(b, &b_exponent);
  // The 106-bit product from four 32-by-32-bit products.
  u64 a_low = ma & 0xFFFFFFFFu;
  u64 a_high = ma >> 32;
  u64 b_low = mb & 0xFFFFFFFFu;
  u64 b_high = mb >> 32;
  u64 low_low = a_low * b_low;
  u64 low_high = a_low * b_high;
  u64 high_low = a_high * b_low;
  u64 middle = (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
  u64 low = (low_low & 0xFFFFFFFFu) | middle << 32;
  u64 high = a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
  int exponent = a_exponent + b_exponent - 1023;
  u64 m = 0;
  if (high >= u64{1} << 41) {  // the product from 2^105 up
    m = high << 14 | low >> 50 | ((low & ((u64{1} << 50) - 1)) != 0 ? 1 : 0);
    ++exponent;
  } else {
    m = high << 15 | low >> 49 | ((low & ((u64{1} << 49) - 1)) != 0 ? 1 : 0);
  }
  if (exponent < 1) {  // subnormal, or zero: the bits below shifted out into the sticky bit
    m = shift_right_sticky(m, 1 - exponent);
    exponent = 1;
  }
  return round_and_pack(sign, exponent, m);
}

// Restoring division, one quotient bit at a time: divisions are few in a run, and this is small.
u64 div_bits(u64 a, u64 b) {
  u64 sign = (a ^ b) & kSign;
  bool a_zero = (a & ~kSign) == 0;
  bool b_zero = (b & ~kSign) == 0;
  if (not_finite(a) || not_finite(b)) {
    if (is_nan(a)) return a | kQuiet;
    if (is_nan(b)) return b | kQuiet;
    if (not_finite(a) && not_finite(b)) return kDefaultNaN;  // infinity by infinity
    return not_finite(a) ? sign | kExponentField : sign;
  }
  if (b_zero) return a_zero ? kDefaultNaN : sign | kExponentField;
  if (a_zero) return sign;
  int a_exponent = 0;
  int b_exponent = 0;
  u64 remainder = normalised(a, &a_exponent);
  u64 divisor = normalised(b, &b_exponent);
  int exponent = a_exponent - b_exponent + 1023;
  if (remainder < divisor) {  // so that the quotient is from 1 up, below 2
    remainder <<= 1;
    --exponent;
  }
  u64 m = 0;
  for (int i = 0; i < 56; ++i) {  // the leading bit lands at 55
    m <<= 1;
    if (remainder >= divisor) {
      remainder -= divisor;
      m |= 1;
    }
    remainder <<= 1;
  }
  m |= remainder != 0 ? 1 : 0;
  if (exponent < 1) {
    m = shift_right_sticky(m, 1 - exponent);
    exponent = 1;
  }
  return round_and_pack(sign, exponent, m);
}

}  // namespace

extern "C" {

double __adddf3(double a, double b) {  // NOLINT(bugprone-reserved-identifier): the compiler's name
  return std::bit_cast<double>(add_bits(std::bit_cast<u64>(a), std::bit_cast<u64>(b)));
}

double __muldf3(double a, double b) {  // NOLINT(bugprone-reserved-identifier)
  return std::bit_cast<double>(mul_bits(std::bit_cast<u64>(a), std::bit_cast<u64>(b)));
}

double __divdf3(double a, double b) {  // NOLINT(bugprone-reserved-identifier)
  return std::bit_cast<double>(div_bits(std::bit_cast<u64>(a), std::bit_cast<u64>(b)));
}

}  // extern "C"
