#include "power.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ddmath.h"
#include "streams.h"

static_assert(EDOM == 33 && ERANGE == 34, "errno values of the math error table");

namespace fp {
namespace {

int default_matherr(MathError* /*error*/) { return 0; }

constinit MathErrorHook matherr_hook = default_matherr;

constexpr double kExponentLimit = 709.78125;
constexpr double kLn2Above = 0.6931471806;  // ln 2 rounded up
constexpr int kLargestSquaredExponent = 64;
constexpr std::uint64_t kDomainNanBits = 0xFFF8048000000000u;

const char* type_name(int type) {
  switch (type) {
    case kDomain: return "DOMAIN";
    case kSing: return "SING";
    case kOverflow: return "OVERFLOW";
    case kUnderflow: return "UNDERFLOW";
    case kTloss: return "TLOSS";
  }
  return "";
}

ext math_error(int type, double x, double y, double substitute) {
  MathError error{type, "pow", x, y, substitute};
  if (matherr_hook(&error) == 0) {
    char report[40] = "";
    std::strcat(report, error.name);
    std::strcat(report, ": ");
    std::strcat(report, type_name(type));
    std::strcat(report, " error\n");
    streams::write_err(report);
    errno = type == kDomain ? EDOM : ERANGE;
  }
  return load(error.retval);
}

bool is_small_integer(double y) { return std::trunc(y) == y && std::fabs(y) <= kLargestSquaredExponent; }

// x^n by repeated squaring: x, x^2, x^4, ... with a product for every bit of n.
ext power_by_squaring(ext x, double y) {
  auto n = static_cast<unsigned>(std::fabs(y));
  ext result = load(1.0);
  for (ext square = x; n != 0; n >>= 1, square = raw::mul(square, square)) {
    if ((n & 1u) != 0) result = raw::mul(result, square);
  }
  return y < 0 ? raw::div(load(1.0), result) : result;
}

// |y ln x| can reach the limit only when |y| (|k| + 1) ln 2 does, with x = m 2^k, m in [1/2, 1).
bool may_leave_range(double x, double y) {
  int k = 0;
  std::frexp(x, &k);
  return std::fabs(y) * (std::abs(k) + 1) * kLn2Above >= kExponentLimit * (1 - 0x1p-30);
}

// Whether u = y ln x reaches the limits: +1 from +709.78125 up, -1 from -709.78125 down.
int beyond_limit(dd::DoubleDouble u) {
  auto at_least = [](dd::DoubleDouble v, double limit) {
    return v.hi > limit || (v.hi == limit && v.lo >= 0);
  };
  if (at_least(u, kExponentLimit)) return 1;
  if (at_least({-u.hi, -u.lo}, kExponentLimit)) return -1;
  return 0;
}

// x^1.5 as x sqrt(x), with the root carried past the extended precision into one rounding.
ext power_one_and_a_half(double x) { return raw::times_square_root(load(x)); }

// e^u, u = y ln x in double-double, rounded once into the extended format.
ext exponential(dd::DoubleDouble u) {
  dd::Scaled power = dd::exp(u);
  ext sum = raw::add(load(power.value.hi), load(power.value.lo));
  return raw::scale(sum, power.exponent2);
}

}  // namespace

void set_matherr(MathErrorHook hook) { matherr_hook = hook != nullptr ? hook : default_matherr; }

ext pow(double x, double y) {
  if (x == 0 || std::fpclassify(x) == FP_SUBNORMAL) return load(0.0);
  if (!std::isfinite(x)) return math_error(kOverflow, x, y, x);
  if (is_small_integer(y)) {
    ext result = power_by_squaring(load(std::fabs(x)), y);
    bool odd = std::fmod(y, 2.0) != 0;
    return x < 0 && odd ? fp::negate(result) : result;
  }
  if (x < 0) return math_error(kDomain, x, y, std::bit_cast<double>(kDomainNanBits));
  bool near_limit = may_leave_range(x, y);
  dd::DoubleDouble u{0, 0};
  if (near_limit || y != 1.5) u = dd::mul(y, dd::log(x));
  int beyond = near_limit ? beyond_limit(u) : 0;
  if (beyond > 0) return math_error(kOverflow, x, y, std::numeric_limits<double>::infinity());
  if (beyond < 0) return load(0.0);  // underflows silently
  return y == 1.5 ? power_one_and_a_half(x) : exponential(u);
}

}  // namespace fp
