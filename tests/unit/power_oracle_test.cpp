// The power routine against the oracle it replaced (power_reference.h, the double-double
// evaluation for every fractional exponent but 1.5): the same bits for every base and exponent
// swept, and where the fast fixed-point value lies too near a tie to round, the wide one gives
// them too.
//
// The sweep runs two million cases natively (a tenth under the sanitizers and in a cross build);
// with SHELLWALL_LONG_SWEEPS=1, twenty million.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "power.h"
#include "power_internal.h"
#include "power_reference.h"
#include "sweep_share.h"

namespace {

using fp::ext;

// A positive normal binary64 with the binary exponent from `low` to `high` and 52 random
// fraction bits.
double random_base(std::mt19937_64& generator, int low, int high) {
  int exponent = static_cast<int>(generator() % static_cast<std::uint64_t>(high - low + 1)) + low + 1023;
  return std::bit_cast<double>(static_cast<std::uint64_t>(exponent) << 52 | generator() >> 12);
}

// The kinds of case, in turn: the stability formula's outer power over the bases it meets
// (1e-151 to 1e139), and over the whole normal range; its inner power 1.5; bases within a
// thousand units of 1; exponents of either sign from 2^-32 up to 2 with bases that keep |y ln x|
// in range; and the same exponents with bases near 1.
struct Case {
  double x;
  double y;
};

Case next_case(std::mt19937_64& generator, std::uint64_t i) {
  auto random_exponent = [&] {
    double y = std::ldexp(1.0 + std::ldexp(static_cast<double>(generator() >> 12), -52),
                          -static_cast<int>(generator() % 33));
    return (generator() & 1) != 0 ? -y : y;
  };
  auto near_one = [&] {
    return 1.0 + std::ldexp(static_cast<double>(static_cast<int>(generator() % 2001) - 1000), -52);
  };
  switch (i % 6) {
    case 0: return {random_base(generator, -502, 461), 0.4};
    case 1: return {random_base(generator, -1022, 1023), 0.4};
    case 2: return {random_base(generator, -502, 461), 1.5};
    case 3: return {near_one(), 0.4};
    case 4: return {random_base(generator, -500, 500), random_exponent()};
    default: return {near_one(), random_exponent()};
  }
}

TEST(PowerOracle, GivesTheDoubleDoubleEvaluationsBitsOverMillionsOfCases) {
  std::mt19937_64 generator(20261231);
  std::uint64_t cases = testing_support::sweep_cases(2'000'000);
  std::uint64_t differences = 0;
  std::uint64_t undecided = 0;
  for (std::uint64_t i = 0; i < cases; ++i) {
    Case c = next_case(generator, i);
    ext got = fp::pow(c.x, c.y);
    ext expected = power_reference::pow(c.x, c.y);
    ext fixed;
    if (c.y != 1.5 && !fp::fixed_point_power(c.x, c.y, fixed)) ++undecided;
    if (got == expected) continue;
    if (++differences <= 10) ADD_FAILURE() << std::hexfloat << "pow(" << c.x << ", " << c.y << ")";
  }
  std::printf("%llu cases, %llu undecided by the fast evaluation\n", static_cast<unsigned long long>(cases),
              static_cast<unsigned long long>(undecided));
  EXPECT_EQ(differences, 0u);
}

// Found by a search of 100 million bases (0.4) and 60 million (-0.4, 1.25): the fast value lies
// within 2^40 units of 2^-127 of a tie, so the wide evaluation gives the result.
struct UndecidedCase {
  double x;
  double y;
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};
const UndecidedCase kUndecidedCases[] = {
    {0x1.54ade686bc4c9p-385, 0x1.999999999999ap-2, 0x3F65, 0x8F80083C61F9E602u},
    {0x1.d0c248014f00ap+106, 0x1.999999999999ap-2, 0x4029, 0xD6656CFD728B69F1u},
    {0x1.d03f3ddef3b5dp+307, 0x1.999999999999ap-2, 0x407A, 0x8D62EB34305C8651u},
    {0x1.fa7d14833e50cp-274, 0x1.999999999999ap-2, 0x3F91, 0xDDE5F2CACD8E902Bu},
    {0x1.a59f1603d7ed2p+444, 0x1.999999999999ap-2, 0x40B0, 0xECDD765255D78C16u},
    {0x1.48bcff2a1fdddp-429, 0x1.999999999999ap-2, 0x3F53, 0xBAAA975DEC2BB42Eu},
    {0x1.a6293d30cf5bp+154, -0x1.999999999999ap-2, 0x3FC1, 0x8A4503CEF33460F0u},
    {0x1.ef6959e2a64bcp+79, -0x1.999999999999ap-2, 0x3FDF, 0x81B28D84FFA51AD9u},
    {0x1.868753184df45p+44, -0x1.999999999999ap-2, 0x3FED, 0x8EA524444A537CB2u},
    {0x1.7b7e746c0fa69p-297, -0x1.999999999999ap-2, 0x4075, 0xBE6446358C169650u},
    {0x1.781adab8eb66dp+232, 0x1.4p+0, 0x4121, 0xCF09434B2223D653u},
    {0x1.a112e3cc7bb79p-29, 0x1.4p+0, 0x3FDB, 0xC61D96CCAF512278u},
    {0x1.77706f0995e8cp-246, 0x1.4p+0, 0x3ECC, 0x9212A6D2F94C32EBu},
};

TEST(PowerOracle, NearATieTheWideEvaluationGivesTheOraclesBits) {
  for (const UndecidedCase& row : kUndecidedCases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << "pow(" << row.x << ", " << row.y << ")");
    ext fixed;
    EXPECT_FALSE(fp::fixed_point_power(row.x, row.y, fixed));
    ext expected{row.significand, row.sign_exponent};
    EXPECT_EQ(power_reference::pow(row.x, row.y), expected);
    EXPECT_EQ(fp::pow(row.x, row.y), expected);
  }
}

// The standard run's three outer bases are decided by the fast evaluation.
TEST(PowerOracle, TheStandardRunsBasesAreDecidedByTheFastEvaluation) {
  for (double x : {0x1.a9ad7bf2530f1p-23, 0x1.0bc19466c7141p-20, 0x1.a24896140d4ffp-18}) {
    ext fixed;
    EXPECT_TRUE(fp::fixed_point_power(x, 0.4, fixed)) << std::hexfloat << x;
    EXPECT_EQ(fixed, power_reference::pow(x, 0.4));
  }
}

}  // namespace
