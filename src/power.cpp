#include "power.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "ddmath.h"
#include "fixed_log_exp.h"
#include "power_internal.h"
#include "streams.h"
#include "uint128.h"

namespace fp {
namespace {

using u128 = wide::UInt128;

// The math errors that pow meets.
enum class MathErrorType { domain, overflow };

constexpr double kExpArgumentLimit = 709.78125;  // |u| from which e^u is out of range
constexpr int kLargestSquaredExponent = 64;
constexpr std::uint64_t kDomainNanBits = 0xFFF8048000000000u;
constexpr std::uint64_t kThreeHalvesBits = 0x3FF8000000000000u;

// The fields of a binary64.
constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
constexpr int kBias = 1023;
constexpr int kSpecial = 0x7FF;
int biased_exponent(std::uint64_t bits) { return static_cast<int>(bits >> 52) & kSpecial; }

// The power routine raises no trap of its own: what its working raises is dropped.
template <class Operation, class... Operands>
ext unchecked(Operation operation, Operands... operands) {
  x87::Exceptions ignored = 0;
  return operation(operands..., ignored);
}

// The report, then errno; the substitute is the result.
ext math_error(MathErrorType type, double substitute) {
  streams::write_err(type == MathErrorType::domain ? "pow: DOMAIN error\n" : "pow: OVERFLOW error\n");
  errno = type == MathErrorType::domain ? kDomainErrno : kRangeErrno;
  return load(substitute);
}

// |y| when y is an integer from 0 to 64 (-0 and +0 included), else -1.
int small_integer(std::uint64_t y_bits) {
  int exponent = biased_exponent(y_bits) - kBias;
  std::uint64_t fraction = y_bits & kFraction;
  if (exponent < 0) return (y_bits << 1) == 0 ? 0 : -1;
  if (exponent > 6) return -1;  // 128 and more, and the infinities and NaNs
  int fraction_bits = 52 - exponent;
  if ((fraction & ((std::uint64_t{1} << fraction_bits) - 1)) != 0) return -1;
  auto n = static_cast<int>((fraction | (kFraction + 1)) >> fraction_bits);
  return n <= kLargestSquaredExponent ? n : -1;
}

// x^n by repeated squaring: x, x^2, x^4, ... with a product for every bit of n; 1/x^n for a
// negative y.
ext power_by_squaring(ext x, int n, bool negative) {
  ext result = load(1.0);
  for (ext square = x; n != 0; n >>= 1, square = unchecked(x87::mul, square, square)) {
    if ((n & 1) != 0) result = unchecked(x87::mul, result, square);
  }
  return negative ? unchecked(x87::div, load(1.0), result) : result;
}

// Whether |y ln x| may reach the limit, for a normal x = m 2^k, m in [1/2, 1): |ln x| is at most
// (|k| + 1) ln 2, |y| below 2^(e + 1) with e its binary exponent, and 1023 ln 2 < 709.1; a larger
// product only sends u to the double-double evaluation and its test.
bool may_leave_range(std::uint64_t x_bits, std::uint64_t y_bits) {
  int k = biased_exponent(x_bits) - (kBias - 1);
  long long bound = k < 0 ? 1 - k : k + 1;
  int y_exponent = biased_exponent(y_bits) - kBias + 1;  // |y| < 2^y_exponent
  if (y_exponent > 10) return true;                      // and the infinities and NaNs
  if (y_exponent < -20) return false;                    // |k| + 1 is at most 1075
  return y_exponent >= 0 ? (bound << y_exponent) > 1023 : bound > (1023LL << -y_exponent);
}

// Whether u = y ln x reaches the limits: +1 from +709.78125 up, -1 from -709.78125 down.
int beyond_limit(dd::DoubleDouble u) {
  auto at_least = [](dd::DoubleDouble v, double limit) {
    return v.hi > limit || (v.hi == limit && v.lo >= 0);
  };
  if (at_least(u, kExpArgumentLimit)) return 1;
  if (at_least({-u.hi, -u.lo}, kExpArgumentLimit)) return -1;
  return 0;
}

// x^1.5 as x sqrt(x), with the root carried past the extended precision into one rounding.
ext power_one_and_a_half(double x) { return unchecked(x87::times_square_root, load(x)); }

// e^u, u = y ln x in double-double, rounded once into the extended format.
ext exponential(dd::DoubleDouble u) {
  dd::Scaled power = dd::exp(u);
  ext sum = unchecked(x87::add, load(power.value.hi), load(power.value.lo));
  return unchecked(x87::scale, sum, power.exponent2);
}

// The double-double evaluation: within eps_dd = 2^-96 + |u| 2^-104 + |y| max(1, |ln x|) 2^-100 of
// x^y (ddmath.h's bounds of exp, mul and log), below 2^-89 for |y| < 2 and |u| < 710; rounded once.
ext double_double_power(double x, double y) { return exponential(dd::mul(y, dd::log(x))); }

// The half-width of the undecided band around a tie, in units of 2^-127 of the mantissa V (below
// 2^128): V lies within eps_fixed < 2^-91.5 of x^y, under 2^36.5 units, and the double-double value
// within eps_dd < 2^-89, under 2^39. With V 2^40 units or more from the tie, x^y lies more than
// 2^39.9 from it, so all three lie on its one side, and both evaluations round as x^y does.
constexpr std::uint64_t kUndecided = std::uint64_t{1} << 40;

// x^y = 2^(y log2 x) for a positive normal x, |y| in [2^-32, 2) and |y ln x| < 709.1 (so that
// |y log2 x| < 1023), in 128-bit fixed point; false where its rounding is undecided.
//   T = log2 x = k + log2 m (x = m 2^k, m in [1, 2)) to 2^-116, within 2^-92.4 (fixed_log_exp.h);
//   U = |y T| to 2^-115, truncated: within |y| 2^-92.4 + 2^-114 < 2^-91.4 of |y log2 x|;
//   2^(n + f), n an integer and f a fraction: within 2^-95 of 2^f, and ln 2 * 2^-91.4 for U's error,
//   so eps_fixed < 2^-91.5 relative.
bool fixed_point_power_of_bits(std::uint64_t x_bits, std::uint64_t y_bits, ext& result) {
  int y_biased = biased_exponent(y_bits);
  if (y_biased < kBias - 32 || y_biased > kBias) return false;
  int k = biased_exponent(x_bits) - kBias;
  u128 log2_m = fixed::log2_of_significand((x_bits & kFraction) | (kFraction + 1)) >> 12;
  u128 whole = u128(static_cast<std::uint64_t>(k < 0 ? -k : k)) << 116;
  u128 t = k < 0 ? whole - log2_m : whole + log2_m;  // |T| * 2^116
  // |T| * 2^116 * Y 2^11 / 2^64 with |y| = Y 2^(-52 - shift): |y T| * 2^(115 + shift).
  int shift = kBias - y_biased;
  std::uint64_t y_significand = ((y_bits & kFraction) | (kFraction + 1)) << 11;
  u128 product = u128::product(t.high(), y_significand) + u128(u128::product(t.low(), y_significand).high());
  u128 u = product >> shift;
  bool negative = (k < 0) != ((y_bits & kSign) != 0);
  auto whole_part = static_cast<int>(u.high() >> 51);  // U's integer part, below 1023
  u128 fraction = u & ((u128(1) << 115) - 1);
  int n = whole_part;
  if (negative) {
    n = -whole_part;
    if (fraction != 0) {
      fraction = (u128(1) << 115) - fraction;
      --n;
    }
  }
  u128 power = fixed::exp2_of_fraction(fraction << 13);  // a mantissa: 2^f * 2^127
  std::uint64_t rest = power.low();
  std::uint64_t half = std::uint64_t{1} << 63;
  if ((rest > half ? rest - half : half - rest) < kUndecided) return false;
  std::uint64_t significand = power.high();
  if (rest > half && ++significand == 0) {
    significand = half;
    ++n;
  }
  result = {significand, static_cast<std::uint16_t>(n + 16383)};
  return true;
}

}  // namespace

bool fixed_point_power(double x, double y, ext& result) {
  return fixed_point_power_of_bits(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y), result);
}

ext pow(double x, double y) {
  auto x_bits = std::bit_cast<std::uint64_t>(x);
  auto y_bits = std::bit_cast<std::uint64_t>(y);
  int x_biased = biased_exponent(x_bits);
  if (x_biased == 0) return load(0.0);  // +-0 and the subnormals
  if (x_biased == kSpecial) return math_error(MathErrorType::overflow, x);
  bool x_negative = (x_bits & kSign) != 0;
  int n = small_integer(y_bits);
  if (n >= 0) {
    ext result = power_by_squaring(load(std::bit_cast<double>(x_bits & ~kSign)), n, (y_bits & kSign) != 0);
    return x_negative && (n & 1) != 0 ? fp::negate(result) : result;
  }
  if (x_negative) return math_error(MathErrorType::domain, std::bit_cast<double>(kDomainNanBits));
  if (may_leave_range(x_bits, y_bits)) {
    dd::DoubleDouble u = dd::mul(y, dd::log(x));
    int beyond = beyond_limit(u);
    if (beyond > 0) return math_error(MathErrorType::overflow, std::numeric_limits<double>::infinity());
    if (beyond < 0) return load(0.0);  // underflows silently
    return y_bits == kThreeHalvesBits ? power_one_and_a_half(x) : exponential(u);
  }
  if (y_bits == kThreeHalvesBits) return power_one_and_a_half(x);
  ext result;
  return fixed_point_power_of_bits(x_bits, y_bits, result) ? result : double_double_power(x, y);
}

}  // namespace fp
