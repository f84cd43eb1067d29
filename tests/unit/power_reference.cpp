// The oracle: the power routine before its fixed-point kernels, unchanged but for its namespace
// (power_reference.h).
#include "power_reference.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "ddmath.h"
#include "streams.h"

namespace power_reference {

using fp::ext;
using fp::load;
namespace {

// The math errors that pow meets.
enum class MathErrorType { domain, overflow };

constexpr double kExpArgumentLimit = 709.78125;  // |u| from which e^u is out of range
constexpr double kLn2Above = 0.6931471806;       // ln 2 rounded up
constexpr int kLargestSquaredExponent = 64;
constexpr std::uint64_t kDomainNanBits = 0xFFF8048000000000u;

// The power routine raises no trap of its own: what its working raises is dropped.
template <class Operation, class... Operands>
ext unchecked(Operation operation, Operands... operands) {
  x87::Exceptions ignored = 0;
  return operation(operands..., ignored);
}

// The report, then errno; the substitute is the result.
ext math_error(MathErrorType type, double substitute) {
  streams::write_err(type == MathErrorType::domain ? "pow: DOMAIN error\n" : "pow: OVERFLOW error\n");
  errno = type == MathErrorType::domain ? 33 : 34;
  return load(substitute);
}

bool is_small_integer(double y) { return std::trunc(y) == y && std::fabs(y) <= kLargestSquaredExponent; }

// x^n by repeated squaring: x, x^2, x^4, ... with a product for every bit of n.
ext power_by_squaring(ext x, double y) {
  auto n = static_cast<unsigned>(std::fabs(y));
  ext result = load(1.0);
  for (ext square = x; n != 0; n >>= 1, square = unchecked(x87::mul, square, square)) {
    if ((n & 1u) != 0) result = unchecked(x87::mul, result, square);
  }
  return y < 0 ? unchecked(x87::div, load(1.0), result) : result;
}

// |y ln x| can reach the limit only when |y| (|k| + 1) ln 2 does, with x = m 2^k, m in [1/2, 1).
bool may_leave_range(double x, double y) {
  int k = 0;
  std::frexp(x, &k);
  return std::fabs(y) * (std::abs(k) + 1) * kLn2Above >= kExpArgumentLimit * (1 - 0x1p-30);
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

}  // namespace

ext pow(double x, double y) {
  if (x == 0 || std::fpclassify(x) == FP_SUBNORMAL) return load(0.0);
  if (!std::isfinite(x)) return math_error(MathErrorType::overflow, x);
  if (is_small_integer(y)) {
    ext result = power_by_squaring(load(std::fabs(x)), y);
    bool odd = std::fmod(y, 2.0) != 0;
    return x < 0 && odd ? fp::negate(result) : result;
  }
  if (x < 0) return math_error(MathErrorType::domain, std::bit_cast<double>(kDomainNanBits));
  bool near_limit = may_leave_range(x, y);
  dd::DoubleDouble u{0, 0};
  if (near_limit || y != 1.5) u = dd::mul(y, dd::log(x));
  int beyond = near_limit ? beyond_limit(u) : 0;
  if (beyond > 0) return math_error(MathErrorType::overflow, std::numeric_limits<double>::infinity());
  if (beyond < 0) return load(0.0);  // underflows silently
  return y == 1.5 ? power_one_and_a_half(x) : exponential(u);
}

}  // namespace power_reference
