#include "power.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "fixed_log_exp.h"
#include "power_internal.h"
#include "streams.h"
#include "uint128.h"

namespace fp {
namespace {

using u128 = wide::UInt128;

// The math errors that pow meets.
enum class MathErrorType { domain, overflow };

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
// (|k| + 1) ln 2, |y| below 2^(e + 1) with e its binary exponent, and 1023 ln 2 < 709.1. Only then
// is x^1.5 preceded by the logarithm for the limit's test.
bool may_leave_range(std::uint64_t x_bits, std::uint64_t y_bits) {
  int k = biased_exponent(x_bits) - (kBias - 1);
  long long bound = k < 0 ? 1 - k : k + 1;
  int y_exponent = biased_exponent(y_bits) - kBias + 1;  // |y| < 2^y_exponent
  if (y_exponent > 10) return true;                      // and the infinities and NaNs
  if (y_exponent < -20) return false;                    // |k| + 1 is at most 1075
  return y_exponent >= 0 ? (bound << y_exponent) > 1023 : bound > (1023LL << -y_exponent);
}

// x^1.5 as x sqrt(x), with the root carried past the extended precision into one rounding.
ext power_one_and_a_half(double x) { return unchecked(x87::times_square_root, load(x)); }

// v = y log2 x as a sign and |v| * 2^115 (below 2^126), or beyond: |v| at least 2^11, far past
// the limit. For a positive normal x = m 2^k (m in [1, 2)) and a finite y = Y 2^(e - 52):
//   T = log2 x = k + log2 m, |T| * 2^116 truncated, within 2^-116 + the kernel's bound;
//   |v| = |T| Y 2^(e - 52), truncated twice: within |y| (2^-116 + bound) + 2^-114.
struct ScaledLog {
  bool negative;
  bool beyond;
  u128 magnitude;
};

ScaledLog y_log2_x(std::uint64_t x_bits, std::uint64_t y_bits, fixed::Precision precision) {
  int k = biased_exponent(x_bits) - kBias;
  u128 log2_m = fixed::log2_of_significand((x_bits & kFraction) | (kFraction + 1), precision) >> 12;
  u128 whole = u128(static_cast<std::uint64_t>(k < 0 ? -k : k)) << 116;
  u128 t = k < 0 ? whole - log2_m : whole + log2_m;  // |T| * 2^116, below 2^127
  int y_biased = biased_exponent(y_bits);
  std::uint64_t y_significand = (y_bits & kFraction) | (y_biased == 0 ? 0 : kFraction + 1);
  int e = (y_biased == 0 ? 1 : y_biased) - kBias;
  // |T| 2^116 * Y 2^11 / 2^64 = |v| 2^(115 - e), exactly truncated.
  u128 product =
      u128::product(t.high(), y_significand << 11) + u128(u128::product(t.low(), y_significand << 11).high());
  ScaledLog v{(k < 0) != ((y_bits & kSign) != 0), false, 0};
  if (e <= 0) {
    v.magnitude = -e < 128 ? product >> -e : u128(0);
  } else if (product != 0) {
    v.beyond = e > 126 || (product >> (126 - e)) != 0;
    if (!v.beyond) v.magnitude = product << e;
  }
  return v;
}

// 709.78125 / ln 2 * 2^115, truncated: |y ln x| reaches 709.78125 from this |v| up.
constexpr u128 kLimit{0x1FFFFBAD7C45E406u, 0xC095B7EF645F01D0u};

// The half-width of the band around a tie in which the fast evaluation does not round, in units of
// 2^-127 of the mantissa V (below 2^128): for |y| < 2 V lies within eps_fast < 2^-90.5 of x^y, under
// 2^37.5 units, so outside the band both lie on one side of the tie and round alike, to the
// correctly rounded x^y. (The band has room to spare: about one base in eight million meets it.)
constexpr std::uint64_t kUndecided = std::uint64_t{1} << 40;

// 2^v = 2^n 2^f, n an integer and f a fraction, rounded to the extended format: false where the
// fast precision leaves it undecided. Relative error of V: the exponential's bound plus ln 2 times
// the error of v: eps_fast < 2^-91.2 + ln 2 * 2^-91.7 < 2^-90.5 and eps_wide < 2^-124 + ln 2 *
// 2^-113.4 < 2^-113.5, for |y| < 2.
bool power_of_two(const ScaledLog& v, fixed::Precision precision, ext& result) {
  auto whole = static_cast<int>(v.magnitude.high() >> 51);  // below 2^11
  u128 fraction = v.magnitude & ((u128(1) << 115) - 1);
  int n = whole;
  if (v.negative) {
    n = -whole;
    if (fraction != 0) {
      fraction = (u128(1) << 115) - fraction;
      --n;
    }
  }
  u128 power = fixed::exp2_of_fraction(fraction << 13, precision);  // a mantissa: 2^f * 2^127
  std::uint64_t rest = power.low();
  std::uint64_t half = std::uint64_t{1} << 63;
  if (precision == fixed::Precision::fast && (rest > half ? rest - half : half - rest) < kUndecided)
    return false;
  std::uint64_t significand = power.high();
  if (rest > half && ++significand == 0) {
    significand = half;
    ++n;
  }
  result = {significand, static_cast<std::uint16_t>(n + 16383)};
  return true;
}

bool is_within_limit(const ScaledLog& v) { return !v.beyond && v.magnitude < kLimit; }

}  // namespace

bool fixed_point_power(double x, double y, ext& result) {
  auto x_bits = std::bit_cast<std::uint64_t>(x);
  auto y_bits = std::bit_cast<std::uint64_t>(y);
  if (may_leave_range(x_bits, y_bits) || biased_exponent(y_bits) >= kBias + 1) return false;
  ScaledLog v = y_log2_x(x_bits, y_bits, fixed::Precision::fast);
  return is_within_limit(v) && power_of_two(v, fixed::Precision::fast, result);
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
  if (biased_exponent(y_bits) == kSpecial && (y_bits & kFraction) != 0) return load(y);  // a NaN exponent
  bool near = may_leave_range(x_bits, y_bits);
  bool three_halves = y_bits == kThreeHalvesBits;
  if (three_halves && !near) return power_one_and_a_half(x);
  // Near the limit, and for |y| from 2 up, the wide precision at once.
  bool fast = !near && biased_exponent(y_bits) < kBias + 1;
  ScaledLog v = y_log2_x(x_bits, y_bits, fast ? fixed::Precision::fast : fixed::Precision::wide);
  if (!is_within_limit(v)) {
    if (v.negative) return load(0.0);  // underflows silently
    return math_error(MathErrorType::overflow, std::numeric_limits<double>::infinity());
  }
  if (three_halves) return power_one_and_a_half(x);
  ext result;
  if (fast && power_of_two(v, fixed::Precision::fast, result)) return result;
  if (fast) v = y_log2_x(x_bits, y_bits, fixed::Precision::wide);
  power_of_two(v, fixed::Precision::wide, result);
  return result;
}

}  // namespace fp
