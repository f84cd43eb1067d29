// The power routine's two fractional exponents against the C library's powl over a million seeded
// bases across the range the formulas meet, and the exact integral power of the modulus.
//
// With SHELLWALL_LONG_SWEEPS=1 the sweeps take ten times the bases.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "extended_literal.h"
#include "power.h"
#include "sweep_share.h"

namespace {

using testing_support::as_long_double;

bool long_sweeps() {
  const char* value = std::getenv("SHELLWALL_LONG_SWEEPS");
  return value != nullptr && std::string(value) == "1";
}

// The bound, in units of the last place of the extended format: powl itself is good to about one.
constexpr double kBoundUlps = 2;

// On x86 powl is the x87 unit's own routine (about a unit in the last place). Where long double is
// binary128 or IBM double-double, powl is good to about 2^-100, so the difference is the routine's
// own error; that powl is slow in software, and a tenth of the bases is enough to show it (as it is
// on i386, under its emulator). Where long double is binary64 there is no reference of 64 bits,
// and the sweeps skip.
int base_count() {
  int count = long_sweeps() ? 10'000'000 : 1'000'000;
  return LDBL_MANT_DIG == 64 ? count / testing_support::kSweepDivisor : count / 10;
}

// |pow(x, y) - powl(x, y)| over bases log-uniform in [1e-151, 1e139], in units of the last place of
// powl's result rounded to 64 bits; the largest, and the base that gives it.
struct Worst {
  double ulps = 0;
  double base = 0;
};

Worst largest_difference(double y, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> decimal_exponent(-151.0, 139.0);
  Worst worst;
  for (int i = base_count(); i > 0; --i) {
    double x = std::pow(10.0, decimal_exponent(generator));
    long double got = as_long_double(fp::pow(x, y));
    long double library = std::pow(static_cast<long double>(x), static_cast<long double>(y));
    long double unit = std::ldexp(1.0L, std::ilogb(library) - 63);
    auto ulps = static_cast<double>(std::fabs(got - library) / unit);
    if (!(ulps <= worst.ulps)) worst = {ulps, x};  // a NaN is the worst of all
  }
  return worst;
}

TEST(PowerSweep, ThreeHalvesAgreesWithPowlWithinTwoUnits) {
  if (!testing_support::kWideLongDouble) GTEST_SKIP() << testing_support::kNarrowLongDouble;
  Worst worst = largest_difference(1.5, 20240621);
  std::printf("pow(x, 1.5): largest difference from powl %.3f ulp, at x = %a\n", worst.ulps, worst.base);
  EXPECT_LE(worst.ulps, kBoundUlps) << std::hexfloat << "x = " << worst.base;
}

TEST(PowerSweep, TwoFifthsAgreesWithPowlWithinTwoUnits) {
  if (!testing_support::kWideLongDouble) GTEST_SKIP() << testing_support::kNarrowLongDouble;
  Worst worst = largest_difference(0.4, 20240622);
  std::printf("pow(x, 0.4): largest difference from powl %.3f ulp, at x = %a\n", worst.ulps, worst.base);
  EXPECT_LE(worst.ulps, kBoundUlps) << std::hexfloat << "x = " << worst.base;
}

TEST(PowerSweep, TenToTheFifthIsExactly100000) { EXPECT_EQ(fp::pow(10, 5), x87::from_double(100000.0)); }

}  // namespace
