#include "power.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "console.h"

static_assert(EDOM == 33 && ERANGE == 34, "errno values of the math error table");

namespace fp {
namespace {

int default_matherr(MathError* /*error*/) { return 0; }

constinit MathErrorHook matherr_hook = default_matherr;

constexpr double kExponentLimit = 709.78125;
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
    console::write_err(report);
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

}  // namespace

void set_matherr(MathErrorHook hook) { matherr_hook = hook != nullptr ? hook : default_matherr; }

ext pow(double x, double y) {
  if (x == 0 || std::fpclassify(x) == FP_SUBNORMAL) return load(0.0);
  if (!std::isfinite(x)) return math_error(kOverflow, x, y, x);
  if (is_small_integer(y)) {
    ext result = power_by_squaring(load(std::fabs(x)), y);
    bool odd = std::fmod(y, 2.0) != 0;
    return x < 0 && odd ? negate(result) : result;
  }
  if (x < 0) return math_error(kDomain, x, y, std::bit_cast<double>(kDomainNanBits));
  ext u = raw::mul(load(y), raw::log(load(x)));
  if (!raw::less(u, load(kExponentLimit))) {
    return math_error(kOverflow, x, y, std::numeric_limits<double>::infinity());
  }
  if (!raw::less(load(-kExponentLimit), u)) return load(0.0);  // underflows silently
  return raw::pow(load(x), load(y));
}

}  // namespace fp
