// The 128-bit unsigned type: a table per operation, for the portable type and, where the compiler
// has one, for the wrapper of its 128-bit integer; then the portable type against that integer
// over seeded random operands of every shape, and the division's identity on every target.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>

#include "uint128.h"

namespace {

// Expected values are plain pairs of 64-bit halves, high half first, so one table serves each
// implementation: of() builds the tested type from a pair, the operation runs, and bits_of() takes
// the result apart for the comparison. The typed tests walk the tables. The later tests draw
// seeded random operands and check a division by multiplying back, or check the portable operators
// against the compiler's own integer where there is one.
struct Bits {
  std::uint64_t high;
  std::uint64_t low;
  bool operator==(const Bits&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Bits.
// The halves are not padded with zeros: {1, 0} prints as 0x1_0.
void PrintTo(const Bits& bits, std::ostream* os) {
  *os << std::hex << std::uppercase << "0x" << bits.high << '_' << bits.low << std::dec;
}

template <typename U>
Bits bits_of(U value) {
  return {value.high(), value.low()};
}

// U appears only in the return type and cannot be deduced, so callers name it, as in
// of<TypeParam>(c.a).
template <typename U>
U of(Bits bits) {
  return U(bits.high, bits.low);
}

constexpr Bits kMax{~std::uint64_t{0}, ~std::uint64_t{0}};
constexpr Bits kMixed{0x0123456789ABCDEF, 0xFEDCBA9876543210};
// Each half is the complement of the same half of kMixed, so their sum is all ones with no carry
// out of either half.
constexpr Bits kMixedSwapped{0xFEDCBA9876543210, 0x0123456789ABCDEF};

struct BinaryCase {
  Bits a;
  Bits b;
  Bits result;
};

const BinaryCase kSums[] = {
    {{0, ~std::uint64_t{0}}, {0, 1}, {1, 0}},  // the carry into the high half
    {kMax, {0, 1}, {0, 0}},                    // wraps around
    {kMixed, kMixedSwapped, kMax},
    {{0x8000000000000000, 0}, {0x8000000000000000, 0}, {0, 0}},
};

// In the mixed row the low halves subtract without a borrow, while the high half wraps:
// 0x0123456789ABCDEF - 0xFEDCBA9876543210 is 0x02468ACF13579BDF modulo 2^64.
const BinaryCase kDifferences[] = {
    {{1, 0}, {0, 1}, {0, ~std::uint64_t{0}}},  // the borrow from the high half
    {{0, 0}, {0, 1}, kMax},                    // wraps around
    {kMixed, kMixedSwapped, {0x02468ACF13579BDF, 0xFDB97530ECA86421}},
    {{0, 5}, {0, 5}, {0, 0}},
};

struct ProductCase {
  std::uint64_t a;
  std::uint64_t b;
  Bits product;
};

// The last row is (2^32 + 1) * (2^64 - 2^32 + 1) = 2^96 + 1, so the partial products cancel except
// for one bit in each half.
const ProductCase kProducts[] = {
    {~std::uint64_t{0}, ~std::uint64_t{0}, {0xFFFFFFFFFFFFFFFE, 1}},
    {std::uint64_t{1} << 63, 2, {1, 0}},
    {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},  // the middle sum's carry
    {0x123456789ABCDEF0, 0x0FEDCBA987654321, {0x0121FA00AD77D742, 0x2236D88FE5618CF0}},
    {~std::uint64_t{0}, 1, {0, ~std::uint64_t{0}}},
    {0, ~std::uint64_t{0}, {0, 0}},
    {0x100000001, 0xFFFFFFFF00000001, {0x100000000, 1}},
};

struct DivisionCase {
  Bits dividend;
  std::uint64_t divisor;
  Bits quotient;
  std::uint64_t remainder;
};

// The quotient needs its high half as soon as the dividend's high half reaches the divisor: kMax /
// (2^64 - 1) is 2^64 + 1, or {1, 1}. In the last two rows the estimates miss by different amounts:
// 0x7FFFFFFF00000000 / 0x80000000 gives 0xFFFFFFFE where the true digit is 0xFFFFFFFC, two too
// high, and 0x7FFF800000000000 / 0x80000000 gives 0xFFFF0000 where it is 0xFFFEFFFF, one too high.
const DivisionCase kDivisions[] = {
    {kMax, 1, kMax, 0},
    {kMax, ~std::uint64_t{0}, {1, 1}, 0},
    {kMax, 3, {0x5555555555555555, 0x5555555555555555}, 0},
    {{0x8000000000000000, 0}, 0x8000000000000001, {0, 0xFFFFFFFFFFFFFFFE}, 2},
    {{0x7FFFFFFFFFFFFFFF, ~std::uint64_t{0}},
     0xFFFFFFFF00000001,
     {0, 0x800000007FFFFFFF},
     0xFFFFFFFE80000000},
    {{1, 0}, 0x100000000, {0, 0x100000000}, 0},
    {{0, 12345}, 10, {0, 1234}, 5},
    {kMixed, 0xFFFFFFFE, {0x0000000001234567, 0x8BF258BF16C16C16}, 0xA3D70A3C},  // an unnormalised divisor
    {{0xFFFFFFFE00000000, ~std::uint64_t{0}}, ~std::uint64_t{0}, {0, 0xFFFFFFFE00000001}, 0xFFFFFFFE00000000},
    // The first digit's estimate from the divisor's top half is too high and is corrected.
    {{0x7FFFFFFF00000000, 0}, 0x80000000FFFFFFFF, {0, 0xFFFFFFFC00000009}, 0x7FFFFFF300000009},
    {{0x7FFF800000000000, 0}, 0x8000000000000001, {0, 0xFFFEFFFFFFFFFFFE}, 0x1000000000002},
};

// The operand is not in the row: left and right are both kShifted, moved by count.
struct ShiftCase {
  int count;
  Bits left;
  Bits right;
};

// The top and bottom bits are both set, so a bit lost or kept wrongly at either end changes the
// result. Counts 0 and 64 matter most: a 64-bit half must not itself be shifted by 64, which C++
// leaves undefined, so an implementation on two halves has to treat them apart from 1 to 63.
constexpr Bits kShifted{0x8123456789ABCDEF, 0xFEDCBA9876543211};
const ShiftCase kShifts[] = {
    {0, kShifted, kShifted},
    {1, {0x02468ACF13579BDF, 0xFDB97530ECA86422}, {0x4091A2B3C4D5E6F7, 0xFF6E5D4C3B2A1908}},
    {4, {0x123456789ABCDEFF, 0xEDCBA98765432110}, {0x08123456789ABCDE, 0xFFEDCBA987654321}},
    {63, {0xFF6E5D4C3B2A1908, 0x8000000000000000}, {1, 0x02468ACF13579BDF}},
    {64, {0xFEDCBA9876543211, 0}, {0, 0x8123456789ABCDEF}},
    {65, {0xFDB97530ECA86422, 0}, {0, 0x4091A2B3C4D5E6F7}},
    {127, {0x8000000000000000, 0}, {0, 1}},
};

template <typename U>
class UInt128Operations : public testing::Test {};

#if defined(__SIZEOF_INT128__)
using Implementations = testing::Types<wide::Portable128, wide::Native128>;
#else
using Implementations = testing::Types<wide::Portable128>;
#endif
TYPED_TEST_SUITE(UInt128Operations, Implementations);

TYPED_TEST(UInt128Operations, AddWithTheCarryAndWrapAround) {
  for (const BinaryCase& c : kSums) {
    EXPECT_EQ(bits_of(of<TypeParam>(c.a) + of<TypeParam>(c.b)), c.result) << testing::PrintToString(c.a);
  }
}

TYPED_TEST(UInt128Operations, SubtractWithTheBorrowAndWrapAround) {
  for (const BinaryCase& c : kDifferences) {
    EXPECT_EQ(bits_of(of<TypeParam>(c.a) - of<TypeParam>(c.b)), c.result) << testing::PrintToString(c.a);
  }
}

TYPED_TEST(UInt128Operations, MultiplyTwo64BitHalvesExactly) {
  for (const ProductCase& c : kProducts) {
    EXPECT_EQ(bits_of(TypeParam::product(c.a, c.b)), c.product) << std::hex << c.a << " * " << c.b;
  }
}

TYPED_TEST(UInt128Operations, DivideByA64BitDivisor) {
  for (const DivisionCase& c : kDivisions) {
    SCOPED_TRACE(testing::PrintToString(c.dividend) + " / " + std::to_string(c.divisor));
    EXPECT_EQ(bits_of(of<TypeParam>(c.dividend) / c.divisor), c.quotient);
    EXPECT_EQ(of<TypeParam>(c.dividend) % c.divisor, c.remainder);
  }
}

TYPED_TEST(UInt128Operations, ShiftAcrossTheHalves) {
  for (const ShiftCase& c : kShifts) {
    EXPECT_EQ(bits_of(of<TypeParam>(kShifted) << c.count), c.left) << c.count;
    EXPECT_EQ(bits_of(of<TypeParam>(kShifted) >> c.count), c.right) << c.count;
  }
}

// The mask has a different pattern in each half, so a result with its halves mixed up does not
// match.
TYPED_TEST(UInt128Operations, MaskAndCombineBitsOfBothHalves) {
  constexpr Bits kMask{0x00FF00FF00FF00FF, 0xF0F0F0F0F0F0F0F0};
  EXPECT_EQ(bits_of(of<TypeParam>(kMixed) & of<TypeParam>(kMask)),
            (Bits{0x0023006700AB00EF, 0xF0D0B09070503010}));
  EXPECT_EQ(bits_of(of<TypeParam>(kMixed) | of<TypeParam>(kMask)),
            (Bits{0x01FF45FF89FFCDFF, 0xFEFCFAF8F6F4F2F0}));
}

TYPED_TEST(UInt128Operations, CompareTheHighHalfFirst) {
  const TypeParam small(0, ~std::uint64_t{0});
  // This is 2^64 against 2^64 - 1: the low halves alone would give the opposite order.
  const TypeParam large(1, 0);
  EXPECT_LT(small, large);
  EXPECT_GT(large, small);
  EXPECT_LE(small, small);
  EXPECT_NE(small, large);
  // A single argument fills the low half and leaves the high half zero.
  EXPECT_EQ(TypeParam(5), TypeParam(0, 5));
  EXPECT_LT(TypeParam(1, 2), TypeParam(1, 3));
  EXPECT_FALSE(TypeParam(2, 0) < TypeParam(1, ~std::uint64_t{0}));
}

// ---------------------------------------------------------------------------------------------
// Random operands: zeros, ones, single bits, runs of ones, small and full-width values.

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  // Uniform 64-bit values would almost never be 0, all ones or a single bit, where carries and
  // borrows go wrong, so five of the six shapes are chosen for that. The run of ones has 1 to 64
  // bits and is never empty, as the shift is at most 63.
  std::uint64_t half() {
    switch (random_() % 6) {
      case 0: return 0;
      case 1: return ~std::uint64_t{0};
      case 2: return std::uint64_t{1} << (random_() % 64);
      case 3: return ~std::uint64_t{0} >> (random_() % 64);
      case 4: return random_() % 1000;
      default: return random_();
    }
  }
  // A braced list is evaluated left to right, so the high half is drawn first with every compiler
  // and a seed gives the same operands everywhere.
  wide::Portable128 value() { return {half(), half()}; }
  // A zero draw becomes 1, since division by zero has no result to compare.
  std::uint64_t divisor() {
    std::uint64_t d = half();
    return d == 0 ? 1 : d;
  }
  // The range 0 to 127 is all that a 128-bit shift allows; 128 would be undefined for the
  // compiler's integer.
  int count() { return static_cast<int>(random_() % 128); }

 private:
  std::mt19937_64 random_;
};

constexpr int kRandomCases = 200'000;

// The quotient and remainder satisfy dividend = quotient * divisor + remainder, remainder < divisor,
// checked with the type's own product and sum: every target, whether it has a 128-bit integer or not.
TEST(Portable128, DivisionMeetsItsIdentity) {
  Operands operands(128);
  for (int i = 0; i < kRandomCases; ++i) {
    wide::Portable128 dividend = operands.value();
    std::uint64_t divisor = operands.divisor();
    wide::Portable128 quotient = dividend / divisor;
    std::uint64_t remainder = dividend % divisor;
    ASSERT_LT(remainder, divisor);
    // The quotient is multiplied back one half at a time. For {3, 0} / 2 the quotient is {1,
    // 0x8000000000000000}: the low product is {1, 0}, the high product 2 moves up to {2, 0}, and
    // the sum is {3, 0} again.
    wide::Portable128 back = wide::Portable128::product(quotient.low(), divisor) +
                             (wide::Portable128::product(quotient.high(), divisor) << 64) + remainder;
    ASSERT_EQ(bits_of(back), bits_of(dividend)) << " / " << divisor;
    // The shift by 64 above drops the high half of the second product, so a quotient that is too
    // large could still match modulo 2^128. This requires that nothing was dropped.
    ASSERT_TRUE(quotient.high() == 0 || wide::Portable128::product(quotient.high(), divisor).high() == 0);
  }
}

// The 386's one-instruction division (the instruction itself on 32-bit x86): a table at the ends
// of its range, then its identity on random operands, at run time and in a constant expression.
TEST(DivideStep, DividesA64BitDividendWithAHighHalfBelowTheDivisor) {
  // Each row keeps high below divisor, which is what makes the quotient fit in 32 bits; with high
  // equal to divisor it would be at least 2^32.
  struct Case {
    std::uint32_t high, low, divisor, quotient, remainder;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0},
      {0, 0xFFFFFFFF, 1, 0xFFFFFFFF, 0},
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},  // the largest quotient and remainder
      {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFF},
      {1, 0, 3, 0x55555555, 1},
      {0x1234, 0x56789ABC, 0x10000, 0x12345678, 0x9ABC},
  };
  for (const Case& c : cases) {
    std::uint32_t remainder = 0;
    EXPECT_EQ(wide::divide_step(c.high, c.low, c.divisor, remainder), c.quotient) << c.high << " " << c.low;
    EXPECT_EQ(remainder, c.remainder);
  }
  constexpr auto kAtCompileTime = [] {
    std::uint32_t remainder = 0;
    return wide::divide_step(0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, remainder) ^ remainder;
  }();
  static_assert(kAtCompileTime == (0xFFFFFFFFu ^ 0xFFFFFFFEu));
  std::mt19937_64 random(32);
  for (int i = 0; i < kRandomCases; ++i) {
    // The shift of 32 to 63 leaves at most 32 down to 1 significant bits, so small divisors come
    // up as well as large ones; setting the low bit rules out zero and makes each random divisor
    // odd.
    auto divisor = static_cast<std::uint32_t>(random() >> (32 + random() % 32)) | 1u;
    // The reduction modulo the divisor establishes the precondition high < divisor.
    auto high = static_cast<std::uint32_t>(random() % divisor);
    auto low = static_cast<std::uint32_t>(random());
    std::uint32_t remainder = 0;
    std::uint32_t quotient = wide::divide_step(high, low, divisor, remainder);
    ASSERT_LT(remainder, divisor);
    ASSERT_EQ(static_cast<std::uint64_t>(quotient) * divisor + remainder,
              static_cast<std::uint64_t>(high) << 32 | low);
  }
}

#if defined(__SIZEOF_INT128__)

using Native = unsigned __int128;

// The high half is widened before the shift, because shifting a 64-bit value by 64 is undefined.
Native native(wide::Portable128 value) { return static_cast<Native>(value.high()) << 64 | value.low(); }
Bits bits_of_native(Native value) {
  return {static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value)};
}

TEST(Portable128, AgreesWithTheCompilersIntegerOnRandomOperands) {
  Operands operands(20261222);
  for (int i = 0; i < kRandomCases; ++i) {
    wide::Portable128 a = operands.value(), b = operands.value();
    std::uint64_t x = operands.half(), y = operands.half(), divisor = operands.divisor();
    int count = operands.count();
    SCOPED_TRACE(testing::PrintToString(bits_of(a)) + ", " + testing::PrintToString(bits_of(b)));
    ASSERT_EQ(bits_of(a + b), bits_of_native(native(a) + native(b)));
    ASSERT_EQ(bits_of(a - b), bits_of_native(native(a) - native(b)));
    ASSERT_EQ(bits_of(a & b), bits_of_native(native(a) & native(b)));
    ASSERT_EQ(bits_of(a | b), bits_of_native(native(a) | native(b)));
    ASSERT_EQ(bits_of(a << count), bits_of_native(native(a) << count)) << count;
    ASSERT_EQ(bits_of(a >> count), bits_of_native(native(a) >> count)) << count;
    ASSERT_EQ(a < b, native(a) < native(b));
    ASSERT_EQ(a == b, native(a) == native(b));
    // Widening x first makes this a full 128-bit multiplication; x * y on its own would keep only
    // the low 64 bits.
    ASSERT_EQ(bits_of(wide::Portable128::product(x, y)), bits_of_native(static_cast<Native>(x) * y));
    ASSERT_EQ(bits_of(a / divisor), bits_of_native(native(a) / divisor)) << divisor;
    // The remainder is below a 64-bit divisor, so the narrowing cast loses nothing.
    ASSERT_EQ(a % divisor, static_cast<std::uint64_t>(native(a) % divisor)) << divisor;
  }
}

#endif

}  // namespace
