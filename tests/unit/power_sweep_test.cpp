// The accuracy of the power routine's two fractional exponents over seeded bases across the range
// the formulas meet, and the exact integral power of the modulus. Two references: identities that
// hold for any long double with the extended precision or more (x^1.5 = x sqrt(x), (x^0.4)^5 =
// x^2.000...), on a few hundred bases; and the C library's powl, on a million. Where long double
// is too narrow for either, a digest of the same results, recorded on x86-64, is the reference.
//
// With SHELLWALL_LONG_SWEEPS=1 the powl sweeps take ten times the bases.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "extended_literal.h"
#include "power.h"
#include "sweep_share.h"

namespace {

using testing_support::as_long_double;

// Bases log-uniform in [2^-501, 2^461), within 1e-151 to 1e139, the range the formulas meet: a
// binary exponent and 52 fraction bits from the generator, so the same bases on every target.
class Bases {
 public:
  explicit Bases(std::uint64_t seed) : generator_(seed) {}
  double next() {
    std::uint64_t fraction = generator_() >> 12;
    auto exponent = static_cast<int>(generator_() % (461 + 501)) - 501;
    return std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -52), exponent);
  }

 private:
  std::mt19937_64 generator_;
};

constexpr std::uint64_t kIdentitySeed = 20240601;
constexpr std::uint64_t kThreeHalvesSeed = 20240621;
constexpr std::uint64_t kTwoFifthsSeed = 20240622;

// ---------------------------------------------------------------------------------------------
// Against identities

// The bound 2^-58 is 32 times finer than half a binary64 unit; each reference below is good to
// a few extended units (2^-63).
constexpr double kRelativeBound = 0x1p-58;
constexpr int kIdentityBases = 300;

double relative_difference(long double value, long double reference) {
  return static_cast<double>(std::fabs(value - reference) / reference);
}

TEST(PowerSweep, ThreeHalvesIsXTimesItsSquareRoot) {
  if (!testing_support::kWideLongDouble) GTEST_SKIP() << testing_support::kNarrowLongDouble;
  Bases bases(kIdentitySeed);
  for (int i = 0; i < kIdentityBases; ++i) {
    double x = bases.next();
    long double wide = x;
    long double reference = wide * std::sqrt(wide);
    ASSERT_LT(relative_difference(as_long_double(fp::pow(x, 1.5)), reference), kRelativeBound) << "x = " << x;
  }
}

// r = x^y with y the binary64 0.4 exactly when r^5 = x^(5y); an error d in r shows as about 5 d
// in r^5, so the bound is five times that of r, plus the few roundings of the two sides.
TEST(PowerSweep, TwoFifthsToTheFifthIsTheSquare) {
  if (!testing_support::kWideLongDouble) GTEST_SKIP() << testing_support::kNarrowLongDouble;
  const double exponent = 0.4;
  // 5y is exactly 2 + 2^-53 (in the extended format too), so x^(5y) = x^2 * x^(2^-53); that
  // last factor reaches 1 + 4e-14 at the ends of the range and cannot be left out.
  const long double excess = 5 * static_cast<long double>(exponent) - 2;
  ASSERT_EQ(excess, 0x1p-53L);
  Bases bases(kIdentitySeed);
  for (int i = 0; i < kIdentityBases; ++i) {
    double x = bases.next();
    long double wide = x;
    long double r = as_long_double(fp::pow(x, exponent));
    long double r_squared = r * r;
    long double r_fifth = r_squared * r_squared * r;
    long double reference = wide * wide * std::exp(excess * std::log(wide));
    ASSERT_LT(relative_difference(r_fifth, reference), 5 * kRelativeBound) << "x = " << x;
  }
}

// ---------------------------------------------------------------------------------------------
// Against powl

// The bound, in units of the last place of the extended format: powl itself is good to about one.
constexpr double kBoundUlps = 2;

// On x86 powl is the x87 unit's own routine (about a unit in the last place). Where long double is
// binary128 or IBM double-double, powl is good to about 2^-100, so the difference is the routine's
// own error; that powl is slow in software, and a tenth of the bases is enough to show it (as it is
// on i386, under its emulator). Where long double is binary64 there is no reference of 64 bits,
// and the sweeps skip.
std::uint64_t base_count() {
  return testing_support::sweep_cases(1'000'000, LDBL_MANT_DIG == 64 ? testing_support::kSweepDivisor : 10);
}

// |pow(x, y) - powl(x, y)|, in units of the last place of powl's result rounded to 64 bits; the
// largest, and the base that gives it.
struct Worst {
  double ulps = 0;
  double base = 0;
};

Worst largest_difference(double y, std::uint64_t seed) {
  Bases bases(seed);
  Worst worst;
  for (std::uint64_t i = base_count(); i > 0; --i) {
    double x = bases.next();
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
  Worst worst = largest_difference(1.5, kThreeHalvesSeed);
  std::printf("pow(x, 1.5): largest difference from powl %.3f ulp, at x = %a\n", worst.ulps, worst.base);
  EXPECT_LE(worst.ulps, kBoundUlps) << std::hexfloat << "x = " << worst.base;
}

TEST(PowerSweep, TwoFifthsAgreesWithPowlWithinTwoUnits) {
  if (!testing_support::kWideLongDouble) GTEST_SKIP() << testing_support::kNarrowLongDouble;
  Worst worst = largest_difference(0.4, kTwoFifthsSeed);
  std::printf("pow(x, 0.4): largest difference from powl %.3f ulp, at x = %a\n", worst.ulps, worst.base);
  EXPECT_LE(worst.ulps, kBoundUlps) << std::hexfloat << "x = " << worst.base;
}

TEST(PowerSweep, TenToTheFifthIsExactly100000) { EXPECT_EQ(fp::pow(10, 5), x87::from_double(100000.0)); }

// ---------------------------------------------------------------------------------------------
// Against the results recorded on x86-64

// The first bases of each sweep above, no more than any x86-64 build checks against powl (a tenth
// of a million under the sanitizers).
constexpr int kDigestBases = 100'000;

// The digest of the routine's results for those bases, recorded where the sweeps above check
// every one of them; on armhf and armel, and on Windows, whose powl is no reference, it is the
// check. A change that changes a result is checked on x86-64, then its digest recorded anew.
TEST(PowerDigest, TheSweepsGiveTheResultsRecordedOnX8664) {
  struct Row {
    const char* sweep;
    double y;
    std::uint64_t seed;
    int bases;
    const char* digest;
  };
  const Row rows[] = {
      {"x^1.5 = x sqrt(x)", 1.5, kIdentitySeed, kIdentityBases, "0x387BAC28503DFE59"},
      {"(x^0.4)^5 = x^2.000...", 0.4, kIdentitySeed, kIdentityBases, "0xD99C265815591AFC"},
      {"x^1.5 against powl", 1.5, kThreeHalvesSeed, kDigestBases, "0xAFE2DF3071C59AF1"},
      {"x^0.4 against powl", 0.4, kTwoFifthsSeed, kDigestBases, "0xF568C55D6FC1CE72"},
  };
  for (const Row& row : rows) {
    Bases bases(row.seed);
    testing_support::Digest digest;
    for (int i = 0; i < row.bases; ++i) digest.add(fp::pow(bases.next(), row.y));
    EXPECT_EQ(digest.hex(), row.digest)
        << row.sweep << ": the first " << row.bases << " bases of seed " << row.seed;
  }
}

}  // namespace
