#include "power.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "ddmath.h"
#include "format.h"
#include "streams.h"

static_assert(EDOM == 33 && ERANGE == 34, "errno values of the math error table");

namespace fp {
namespace {

int default_matherr(MathError* /*error*/) { return 0; }

constinit MathErrorHook matherr_hook = default_matherr;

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

const char* type_name(MathErrorType type) {
  switch (type) {
    case MathErrorType::domain: return "DOMAIN";
    case MathErrorType::singularity: return "SING";
    case MathErrorType::overflow: return "OVERFLOW";
    case MathErrorType::underflow: return "UNDERFLOW";
    case MathErrorType::total_loss: return "TLOSS";
  }
  return "";
}

ext math_error(MathErrorType type, double x, double y, double substitute) {
  MathError error{type, "pow", x, y, substitute};
  if (matherr_hook(&error) == 0) {
    char report[40];
    number::format(report, sizeof report, "%s: %s error\n", error.name, type_name(type));
    streams::write_err(report);
    errno = type == MathErrorType::domain ? EDOM : ERANGE;
  }
  return load(error.retval);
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

void set_matherr(MathErrorHook hook) { matherr_hook = hook != nullptr ? hook : default_matherr; }

ext pow(double x, double y) {
  if (x == 0 || std::fpclassify(x) == FP_SUBNORMAL) return load(0.0);
  if (!std::isfinite(x)) return math_error(MathErrorType::overflow, x, y, x);
  if (is_small_integer(y)) {
    ext result = power_by_squaring(load(std::fabs(x)), y);
    bool odd = std::fmod(y, 2.0) != 0;
    return x < 0 && odd ? fp::negate(result) : result;
  }
  if (x < 0) return math_error(MathErrorType::domain, x, y, std::bit_cast<double>(kDomainNanBits));
  bool near_limit = may_leave_range(x, y);
  dd::DoubleDouble u{0, 0};
  if (near_limit || y != 1.5) u = dd::mul(y, dd::log(x));
  int beyond = near_limit ? beyond_limit(u) : 0;
  if (beyond > 0) return math_error(MathErrorType::overflow, x, y, std::numeric_limits<double>::infinity());
  if (beyond < 0) return load(0.0);  // underflows silently
  return y == 1.5 ? power_one_and_a_half(x) : exponential(u);
}

}  // namespace fp
