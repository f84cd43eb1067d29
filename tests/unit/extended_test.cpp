// The software extended type where no hardware can serve as the reference: x sqrt(x) with one
// rounding, checked exactly with integers on every platform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "extended.h"
#include "extended_literal.h"
#include "uint128.h"

namespace {

using u128 = wide::UInt128;

// A 256-bit unsigned integer, enough for the cube of a 53-bit significand shifted into line.
struct Wide {
  std::uint64_t limb[4] = {};  // least significant first

  static Wide of(u128 value) {
    Wide wide;
    wide.limb[0] = value.low();
    wide.limb[1] = value.high();
    return wide;
  }
  // Limb by limb from the bottom. Each step fits 128 bits even with full limbs: (2^64 - 1)^2 +
  // (2^64 - 1) < 2^128, so the high half is the whole carry.
  Wide times(std::uint64_t factor) const {
    Wide product;
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
      u128 partial = u128::product(limb[i], factor) + carry;
      product.limb[i] = partial.low();
      carry = partial.high();
    }
    EXPECT_EQ(carry, 0u) << "beyond 256 bits";
    return product;
  }
  Wide shifted_left(int bits) const {
    Wide shifted = *this;
    for (; bits > 0; --bits) {
      EXPECT_EQ(shifted.limb[3] >> 63, 0u) << "beyond 256 bits";
      // From the top limb down, so that each limb takes the old top bit of the one below before
      // that one is shifted.
      for (int i = 3; i > 0; --i) shifted.limb[i] = shifted.limb[i] << 1 | shifted.limb[i - 1] >> 63;
      shifted.limb[0] <<= 1;
    }
    return shifted;
  }
  // The carry out of the top limb is dropped: a difference a - b with a >= b always produces one,
  // so it cannot be checked like the overflow in times().
  Wide plus(const Wide& other, bool subtract = false) const {
    Wide sum;
    std::uint64_t carry = subtract ? 1 : 0;  // a - b = a + ~b + 1
    for (int i = 0; i < 4; ++i) {
      u128 partial = u128(limb[i]) + (subtract ? ~other.limb[i] : other.limb[i]) + carry;
      sum.limb[i] = partial.low();
      carry = partial.high();
    }
    return sum;
  }
  friend bool operator<=(const Wide& a, const Wide& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
    }
    return true;
  }
};

// Whether r = s 2^b is x^1.5 = sqrt(x^3) rounded to nearest, x = m 2^a: the exact value lies
// within half a unit of s, that is (4s^2 - 4s + 1) 2^2b <= 4 m^3 2^3a <= (4s^2 + 4s + 1) 2^2b.
bool is_correctly_rounded(double x, x87::Extended r) {
  // x must be positive and finite. frexp gives a fraction in [1/2, 1), so m is an exact integer
  // below 2^53: x = 4 gives m = 2^52 and a = -50.
  int a = 0;
  auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &a), 53));
  a -= 53;
  std::uint64_t s = r.significand;
  int b = x87::biased_exponent(r) - 16383 - 63;
  Wide cube = Wide::of(u128::product(m, m)).times(m).times(4);
  Wide square = Wide::of(u128::product(s, s)).times(4);
  Wide four_s = Wide::of(u128::product(s, 4));
  Wide below = square.plus(four_s, true).plus(Wide::of(1));
  Wide above = square.plus(four_s).plus(Wide::of(1));
  // Both sides are scaled by whichever power of two keeps them integers. For x = 4 and r = 8, s =
  // 2^63 and b = -60, so d = -30: the cube 2^158 meets the square 2^128 shifted by 30. A nearly
  // right r keeps d close to that; a far-off one may fail the 256-bit check.
  int d = 3 * a - 2 * b;
  if (d >= 0) {
    cube = cube.shifted_left(d);
  } else {
    below = below.shifted_left(-d);
    above = above.shifted_left(-d);
  }
  // Both bounds are inclusive, so on an exact tie either neighbour passes.
  return below <= cube && cube <= above;
}

TEST(ExtendedTimesSquareRoot, IsCorrectlyRoundedOverTheBinary64Range) {
  std::mt19937_64 random(15);
  std::uniform_int_distribution<int> exponent(-1000, 1000);
  int mismatches = 0;
  for (int i = 0; i < 100'000; ++i) {
    double fraction = 1 + static_cast<double>(random() >> 11) * 0x1p-53;
    double x = std::ldexp(fraction, exponent(random));
    x87::Exceptions raised = 0;
    x87::Extended r = x87::times_square_root(x87::from_double(x), raised);
    // Rounding alone must raise nothing, although nearly all of these results are inexact.
    EXPECT_EQ(raised, 0u);
    // The count advances only on a mismatch, and only the first five are printed.
    if (!is_correctly_rounded(x, r) && ++mismatches <= 5) ADD_FAILURE() << std::hexfloat << x;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ExtendedTimesSquareRoot, IsExactForPerfectSquaresAndTheirNeighbours) {
  for (double x :
       {1.0, 4.0, 0.25, 9.0, 0x1p-1022, 0x1p1022, 1 + 0x1p-52, 4 - 0x1p-51, 0x1.fffffffffffffp1023}) {
    x87::Exceptions raised = 0;
    x87::Extended r = x87::times_square_root(x87::from_double(x), raised);
    EXPECT_TRUE(is_correctly_rounded(x, r)) << std::hexfloat << x;
  }
  x87::Exceptions raised = 0;
  // 4 * 2 = 8 is exact, so the bits must match, not merely lie within half a unit.
  EXPECT_EQ(x87::times_square_root(x87::from_double(4.0), raised), x87::from_double(8.0));
}

TEST(ExtendedTimesSquareRoot, SpecialOperandsAsTheProductOfTheRoot) {
  const x87::Extended operands[] = {x87::zero(),         x87::zero(true),        x87::infinity(),
                                    x87::infinity(true), x87::from_double(-2.0), x87::default_nan(),
                                    x87::Extended{1, 0}};
  for (x87::Extended x : operands) {
    x87::Exceptions fused = 0;
    // Passed through both calls, so the flags of the root and of the product are compared
    // together.
    x87::Exceptions stepwise = 0;
    x87::Extended got = x87::times_square_root(x, fused);
    x87::Extended root = x87::sqrt(x, stepwise);
    EXPECT_EQ(got, x87::mul(x, root, stepwise)) << testing::PrintToString(x);
    EXPECT_EQ(fused, stepwise) << testing::PrintToString(x);
  }
}

}  // namespace
