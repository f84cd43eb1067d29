// The power routine: its classification of the bases, and the math error path with its report and
// errno (its accuracy over the bases the formulas meet: power_sweep_test.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "extended_literal.h"
#include "power.h"

namespace {

using fp::ext;
using testing_support::as_long_double;
using testing_support::CapturedStderr;

constexpr int kUntouched = 12345;  // errno before each call
constexpr int kEdom = 33;
constexpr int kErange = 34;
constexpr std::uint64_t kDomainNan = 0xFFF8048000000000;

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// The ten significant bytes of an extended value, as hex, for exact comparison.
std::string ext_bits(ext value) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%04X%016llX", value.sign_exponent,
                static_cast<unsigned long long>(value.significand));
  return hex;
}

// What one call leaves behind: its result, the text on standard error and errno.
struct Call {
  ext result;
  std::string message;
  int error;
};

Call call_pow(double x, double y) {
  CapturedStderr captured;
  errno = kUntouched;
  ext result = fp::pow(x, y);
  int error = errno;
  return {result, captured.text(), error};
}

struct PowCase {
  const char* rule;
  double x;
  double y;
  std::uint64_t result;  // binary64 bits; widened exactly, they must equal the extended result
  const char* message;
  int error;
};

// Bases just past the routine's exponent limit |u| = |y ln x| = 709.78125 on each side.
const double kAboveOverflowLimit = std::exp(709.7815 / 1.5);
const double kBelowUnderflowLimit = std::exp(-709.7815 / 1.5);

// In the routine's order: zero or subnormal, then not finite, then negative, then x^y.
const std::vector<PowCase>& pow_cases() {
  static const std::vector<PowCase> cases = {
      {"an integral exponent is exact by squaring", 10, 5, 0x40F86A0000000000, "", kUntouched},
      {"a +0 base gives +0", 0.0, 0.4, 0x0, "", kUntouched},
      {"a -0 base gives +0, not -0", -0.0, 1.5, 0x0, "", kUntouched},
      {"a subnormal base gives +0", std::nextafter(DBL_MIN, 0.0), 1.5, 0x0, "", kUntouched},
      {"a negative subnormal is zero before it is negative", -DBL_TRUE_MIN, 0.4, 0x0, "", kUntouched},
      {"a NaN base is OVERFLOW with that NaN", from_bits(0x7FF80000000ABCDE), 0.4, 0x7FF80000000ABCDE,
       "pow: OVERFLOW error\n", kErange},
      {"a negative NaN is OVERFLOW before it is negative", from_bits(0xFFF8000012345678), 1.5,
       0xFFF8000012345678, "pow: OVERFLOW error\n", kErange},
      {"+inf is OVERFLOW with +inf", INFINITY, 0.4, 0x7FF0000000000000, "pow: OVERFLOW error\n", kErange},
      {"-inf is OVERFLOW before it is negative", -INFINITY, 1.5, 0xFFF0000000000000, "pow: OVERFLOW error\n",
       kErange},
      {"a negative base with 1.5 is DOMAIN", -1, 1.5, kDomainNan, "pow: DOMAIN error\n", kEdom},
      {"a negative base with 0.4 is DOMAIN", -0.3, 0.4, kDomainNan, "pow: DOMAIN error\n", kEdom},
      {"the largest negative base is DOMAIN", -DBL_MAX, 1.5, kDomainNan, "pow: DOMAIN error\n", kEdom},
      {"u far above the limit is OVERFLOW with +inf", 1e300, 1.5, 0x7FF0000000000000, "pow: OVERFLOW error\n",
       kErange},
      {"u just above the limit is OVERFLOW though x^y is below DBL_MAX", kAboveOverflowLimit, 1.5,
       0x7FF0000000000000, "pow: OVERFLOW error\n", kErange},
      {"u far below minus the limit is +0 silently", 1e-300, 1.5, 0x0, "", kUntouched},
      {"u just below minus the limit is +0 silently", kBelowUnderflowLimit, 1.5, 0x0, "", kUntouched},
  };
  return cases;
}

using PowerRoutine = testing_support::FaultTrap;

TEST_F(PowerRoutine, ClassifiesTheBaseInOrder) {
  for (const PowCase& row : pow_cases()) {
    SCOPED_TRACE(row.rule);
    Call got = call_pow(row.x, row.y);
    EXPECT_EQ(ext_bits(got.result), ext_bits(x87::from_double(from_bits(row.result))));
    EXPECT_EQ(got.message, row.message);
    EXPECT_EQ(got.error, row.error);
  }
}

// The bound 2^-58 is 32 times finer than half a binary64 unit; each reference below is good to
// a few extended units (2^-63).
constexpr double kRelativeBound = 0x1p-58;

double relative_difference(long double value, long double reference) {
  return static_cast<double>(std::fabs(value - reference) / reference);
}

// Just inside the limits x^y comes back unreported; at the low end it is a binary64 subnormal,
// kept whole in the extended result.
TEST_F(PowerRoutine, JustInsideTheExponentLimitsGivesXToTheY) {
  if (!testing_support::kWideLongDoubleRange) GTEST_SKIP() << testing_support::kNarrowLongDoubleRange;
  for (double x : {std::exp(709.781 / 1.5), std::exp(-709.781 / 1.5)}) {
    SCOPED_TRACE(x);
    Call got = call_pow(x, 1.5);
    long double reference = static_cast<long double>(x) * std::sqrt(static_cast<long double>(x));
    EXPECT_LT(relative_difference(as_long_double(got.result), reference), kRelativeBound);
    EXPECT_EQ(got.message, "");
    EXPECT_EQ(got.error, kUntouched);
  }
}

}  // namespace
