// The double-double kernels against references computed with 100-digit decimal arithmetic, against
// the C library's logl and expl, and against each other: e^(ln x) = x over the whole range.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <random>

#include "ddmath.h"
#include "sweep_share.h"

namespace {

using dd::DoubleDouble;

// A reference to about 160 bits: the nonoverlapping sum hi + mid + lo.
struct Triple {
  double hi;
  double mid;
  double lo;
};

// The sum of a few doubles with the rounding error of every addition kept and added at the end;
// exact to a rounding of the result for the small terms of an error.
double compensated_sum(std::initializer_list<double> terms) {
  double sum = 0;
  double errors = 0;
  for (double term : terms) {
    double next = sum + term;
    double term_part = next - sum;
    errors += (sum - (next - term_part)) + (term - term_part);
    sum = next;
  }
  return sum + errors;
}

// |value - reference| / |reference| in units of 2^-100. value.hi - reference.hi is exact, the two
// being within a factor of two; what is left is a few tiny terms.
double error_units(DoubleDouble value, Triple reference) {
  double error = compensated_sum({value.hi - reference.hi, value.lo, -reference.mid, -reference.lo});
  return std::fabs(error) / std::fabs(reference.hi) * 0x1p100;
}

constexpr double kLogBoundUnits = 1;             // 2^-100 relative
constexpr double kExpBoundUnits = 16;            // 2^-96 relative
constexpr double kProductBoundUnits = 1.0 / 16;  // 2^-104 relative

// A double-double result is normalised: hi is the sum rounded, so |lo| <= ulp(hi)/2.
bool is_normalised(DoubleDouble value) { return value.hi + value.lo == value.hi; }

// e^u comes as value * 2^exponent2 with value in [sqrt(1/2), sqrt(2)], beyond it only by a rounding.
bool in_value_range(DoubleDouble value) { return value.hi > 0.7071 && value.hi < 1.4143; }

// -------------------------------------------------------------------------------------------------
// ln x against exact references

struct LogCase {
  const char* rule;
  double x;
  Triple ln_x;
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.rule; }

class DoubleDoubleLog : public testing::TestWithParam<LogCase> {};

// The relative bound, which near x = 1 is what matters and elsewhere implies the absolute bound
// 2^-100 max(1, |ln x|).
TEST_P(DoubleDoubleLog, IsWithinTwoToMinus100Relative) {
  const LogCase& row = GetParam();
  DoubleDouble got = dd::log(row.x);
  EXPECT_TRUE(is_normalised(got)) << std::hexfloat << got.hi << " " << got.lo;
  if (row.ln_x.hi == 0) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.hi), 0u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.lo), 0u);
  } else {
    EXPECT_LT(error_units(got, row.ln_x), kLogBoundUnits) << std::hexfloat << got.hi << " " << got.lo;
  }
}

const LogCase kLogCases[] = {
    {"OneIsExactlyZero", 0x1p+0, {0.0, 0.0, 0.0}},
    {"Two", 0x1p+1, {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111}},
    {"Ten", 0x1.4000000000000p+3, {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53, -0x1.9ebae3ae0260cp-107}},
    {"OneHalf", 0x1p-1, {-0x1.62e42fefa39efp-1, -0x1.abc9e3b39803fp-56, -0x1.7b57a079a1934p-111}},
    {"Three", 0x1.8000000000000p+1, {0x1.193ea7aad030bp+0, -0x1.a256f99caabebp-54, -0x1.20d2907aef499p-110}},
    {"OneTenth",
     0x1.999999999999ap-4,
     {-0x1.26bb1bbb55515p+1, -0x1.8b752b6b15c17p-53, 0x1.5ebae3ae0260cp-107}},
    {"E", 0x1.5bf0a8b145769p+1, {0x1p+0, -0x1.ea8556644e4cdp-55, -0x1.15c49a986d5a0p-109}},
    {"OneOverE", 0x1.78b56362cef38p-2, {-0x1p+0, 0x1.379c3bead7cadp-55, 0x1.ed04b6a7cc625p-110}},
    {"OneUnitAboveOne",
     0x1.0000000000001p+0,
     {0x1.fffffffffffffp-53, 0x1.5555555555554p-158, 0x1.5555555555559p-212}},
    {"OneUnitBelowOne", 0x1.fffffffffffffp-1, {-0x1p-53, -0x1p-107, -0x1.5555555555556p-161}},
    {"OnePlusTwoToMinus30",
     0x1.0000000400000p+0,
     {0x1.fffffffc00000p-31, 0x1.5555555155555p-92, 0x1.588888887dddep-146}},
    {"OneMinusTwoToMinus27",
     0x1.ffffffc000000p-1,
     {-0x1.0000001000000p-27, -0x1.5555557555556p-83, 0x1.ddddddc888888p-137}},
    {"OnePlusTwoToMinus10",
     0x1.0040000000000p+0,
     {0x1.ffc00aa8ab110p-11, -0x1.0fecbeb9b6cdbp-65, -0x1.7171cf29e89d1p-120}},
    {"PointNineNineNine",
     0x1.ff7ced916872bp-1,
     {-0x1.064670d979b73p-10, -0x1.e46a88405b99bp-66, -0x1.9b0ef1eb85ec1p-124}},
    {"LargestReducedArgumentSqrt2RoundedUp",
     0x1.6a09e667f3bcdp+0,
     {0x1.62e42fefa39f0p-2, 0x1.c2e0e1b1548c2p-56, 0x1.3816a797c8291p-112}},
    {"SmallestArgumentThatIsHalved",
     0x1.6a09e667f3bcep+0,
     {0x1.62e42fefa39f3p-2, 0x1.133014f0f271fp-56, 0x1.c34658ce36d7dp-112}},
    {"SqrtOneHalfRoundedDown",
     0x1.6a09e667f3bccp-1,
     {-0x1.62e42fefa39f1p-2, 0x1.8d8f957c3d43cp-57, -0x1.24e42548f4d3ap-111}},
    {"SqrtOneHalfRoundedUp",
     0x1.6a09e667f3bcdp-1,
     {-0x1.62e42fefa39eep-2, 0x1.716fdfdbc882ep-60, 0x1.059d9a92140a7p-114}},
    {"HalvedAtALargePowerOfTwo",
     0x1.6a09e667f3bcep+1000,
     {0x1.5abf335603bdbp+9, -0x1.3af80b9d614f9p-46, 0x1.f055fdc0f0c85p-100}},
    {"SmallestNormal", 0x1p-1022, {-0x1.6232bdd7abcd2p+9, -0x1.eef3fec1be37fp-46, -0x1.fa67d2a59309cp-103}},
    {"LargestFinite",
     0x1.fffffffffffffp+1023,
     {0x1.62e42fefa39efp+9, 0x1.a9c9e3b39803fp-46, 0x1.7757a079a1934p-101}},
    {"SmallestBaseOfTheFormulas1eMinus151",
     0x1.4f31f8832dd2ap-502,
     {-0x1.5bb0bab6fea5fp+8, -0x1.82a0044bf19f9p-46, 0x1.b29bfff25e220p-102}},
    {"LargestBaseOfTheFormulas1e139",
     0x1.adf1aea12525bp+461,
     {0x1.400f301d6ea65p+8, 0x1.7108b19f80015p-46, -0x1.4d49ccce2b14ap-102}},
    {"TenToMinus300",
     0x1.56e1fc2f8f359p-997,
     {-0x1.5963447f87fb5p+9, -0x1.aa670d35324e6p-46, 0x1.c1c30ee9f069fp-101}},
    {"TenTo300",
     0x1.7e43c8800759cp+996,
     {0x1.5963447f87fb5p+9, 0x1.abccc0710fcd4p-46, 0x1.fc4923b39b0c6p-101}},
    {"TwoPointFiveTimesTenToMinus80",
     0x1.7b6d71d20b96cp-265,
     {-0x1.6e94be9b1c97ap+7, -0x1.afdac303021c8p-47, -0x1.d33e1c49d026ap-101}},
    {"SevenPointThreeTimesTenTo45",
     0x1.4757e3e70aaeap+152,
     {0x1.a66ab454b77fcp+6, -0x1.2d4fe2977022dp-51, 0x1.0f383316793ffp-105}},
    {"JustAboveAPowerOfTwo",
     0x1.0000000000001p-600,
     {-0x1.9fe3682cd3be4p+8, -0x1.46a84b6b3b125p-46, -0x1.f22ac03a25621p-104}},
    {"JustBelowAPowerOfTwo",
     0x1.fffffffffffffp+700,
     {0x1.e5e56ba199852p+8, 0x1.1b3ea4163a168p-51, 0x1.6bef26d0f7024p-107}},
};

INSTANTIATE_TEST_SUITE_P(Kernels, DoubleDoubleLog, testing::ValuesIn(kLogCases),
                         [](const testing::TestParamInfo<LogCase>& info) { return info.param.rule; });

// -------------------------------------------------------------------------------------------------
// e^u against exact references: e^u = mantissa * 2^exponent2, mantissa in [1, 2]

struct ExpCase {
  const char* rule;
  DoubleDouble u;
  Triple mantissa;
  int exponent2;
};
void PrintTo(const ExpCase& c, std::ostream* os) { *os << c.rule; }

class DoubleDoubleExp : public testing::TestWithParam<ExpCase> {};

TEST_P(DoubleDoubleExp, IsWithinTwoToMinus96Relative) {
  const ExpCase& row = GetParam();
  dd::Scaled got = dd::exp(row.u);
  EXPECT_TRUE(is_normalised(got.value)) << std::hexfloat << got.value.hi << " " << got.value.lo;
  int shift = got.exponent2 - row.exponent2;  // exact: the value lies near 1
  DoubleDouble scaled{std::ldexp(got.value.hi, shift), std::ldexp(got.value.lo, shift)};
  EXPECT_LT(error_units(scaled, row.mantissa), kExpBoundUnits)
      << std::hexfloat << got.value.hi << " " << got.value.lo << " * 2^" << got.exponent2;
}

const ExpCase kExpCases[] = {
    {"ZeroGivesExactlyOne", {0.0, 0.0}, {0x1p+0, 0.0, 0.0}, 0},
    {"One", {0x1p+0, 0.0}, {0x1.5bf0a8b145769p+0, 0x1.4d57ee2b1013ap-54, -0x1.618713a31d3e2p-110}, 1},
    {"MinusOne", {-0x1p+0, 0.0}, {0x1.78b56362cef38p+0, -0x1.ca8a4270fadf5p-55, -0x1.837912b3fd2aap-109}, -2},
    {"Tiny", {0x1.4484bfeebc2a0p-100, 0.0}, {0x1p+0, 0x1.4484bfeebc2a0p-100, 0x1.9b604aaaca627p-201}, 0},
    {"TinyNegative", {-0x1p-60, 0.0}, {0x1p+1, -0x1p-59, 0x1p-120}, -1},
    {"Subnormal", {0x0.0000000000001p-1022, 0.0}, {0x1p+0, 0.0, 0.0}, 0},
    {"TenToMinus300", {0x1.56e1fc2f8f359p-997, 0.0}, {0x1p+0, 0.0, 0.0}, 0},
    {"LnOfTheLargestFiniteDouble",
     {0x1.62e42fefa39efp+9, 0.0},
     {0x1.fffffffffff2ap+0, 0x1.b0e263400d160p-56, -0x1.d6800fef5d670p-111},
     1023},
    {"TopOfTheRange709Point79",
     {0x1.62e51eb851eb8p+9, 0.0},
     {0x1.01df4fe59c551p+0, 0x1.ca281f4fa1969p-55, -0x1.b5a66e0f467a1p-112},
     1024},
    {"BottomOfTheRangeMinus709Point79",
     {-0x1.62e51eb851eb8p+9, 0.0},
     {0x1.fc485604d74bcp+0, -0x1.b0f9ab91b9454p-54, 0x1.b445d179dfdc4p-108},
     -1025},
    {"Minus709Point78",
     {-0x1.62e3d70a3d70ap+9, 0.0},
     {0x1.00b20897b1a03p+0, -0x1.146b0a62d87d7p-54, 0x1.d8a7538925611p-108},
     -1024},
    {"HalfLn2",
     {0x1.62e42fefa39efp-2, 0x1.abc9e3b39803fp-57},
     {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54, 0x1.364c5a6735b19p-108},
     0},
    {"MinusHalfLn2",
     {-0x1.62e42fefa39efp-2, -0x1.abc9e3b39803fp-57},
     {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54, 0x1.795b6cf4a27d1p-108},
     -1},
    {"ReducedNearHalfLn2FarOut",
     {0x1.5a422d2255391p+9, 0x1.5dd365996f5cfp-45},
     {0x1.10a36f80688f6p+0, -0x1.8910428a1fde9p-56, -0x1.8ab47c8ab29b4p-110},
     999},
    {"ThousandLn2LeavesATinyReducedArgument",
     {0x1.5a92d6d005c94p+9, -0x1.971e6bd14ec61p-45},
     {0x1p+0, 0x1.2ec636a49c1b2p-100, -0x1.7d243d0f1a138p-155},
     1000},
    {"MinusThousandLn2PlusTwoToMinus70",
     {-0x1.5a92d6d005c94p+9, 0x1.971e6c514ec61p-45},
     {0x1p+0, 0x1.fffffff689ce5p-71, -0x1.4937363a0b788p-125},
     -1000},
    {"WithALowPart",
     {0x1.8000000000000p+0, 0x1p-60},
     {0x1.1ed3fe64fc541p+0, 0x1.63e99652682ffp-54, -0x1.c5a83ade0913bp-110},
     2},
    {"WithANegativeLowPart",
     {-0x1.2c40000000000p+8, -0x1p-46},
     {0x1.c758233102a5cp+0, -0x1.8e566d273d393p-58, -0x1.9f11a4245cac2p-114},
     -434},
    {"TwoFifthsLnOf1eMinus151",
     {-0x1.1626fbc59884dp+7, 0x1.b48c33fda62edp-47},
     {0x1.478b282bff567p+0, -0x1.0329803127d89p-55, -0x1.afb2c489f3742p-109},
     -201},
    {"TwoFifthsLnOf1e139",
     {0x1.000c267df21ebp+7, -0x1.f900c1ad3bcf1p-50},
     {0x1.9fa4adfc2a9dep+0, -0x1.7c79599698129p-55, -0x1.b06311cd13649p-110},
     184},
    {"TwoFifthsLnOf1eMinus50",
     {-0x1.7069e2aa2aa5bp+5, -0x1.fc97e750de442p-50},
     {0x1.79ca10c924212p+0, 0x1.9428e5e3447c9p-54, 0x1.f23915efbee49p-109},
     -67},
    {"TwoFifthsLnOf3Point7e17",
     {0x1.02e503bad9adbp+4, -0x1.3ce1dea83a2b3p-52},
     {0x1.44f5ec2c5dd26p+0, 0x1.7765fb3136bdfp-58, 0x1.62e460c6611e5p-112},
     23},
    {"TwoFifthsLnOf0Point3",
     {-0x1.ed25b2dfc3e9bp-2, -0x1.34fa25449182ep-59},
     {0x1.3c5064a1418b7p+0, 0x1.741faf7a510f2p-54, 0x1.38f9ebce97495p-109},
     -1},
    {"TwoFifthsLnOf1Point7",
     {0x1.b2b0cf4eddc1cp-3, -0x1.cb6d0540b5c49p-57},
     {0x1.3c888c7b024f9p+0, 0x1.6500bac7fef49p-54, 0x1.a75bc321c81c5p-108},
     0},
    {"TwoFifthsLnOf4Point2eMinus120",
     {-0x1.b7ccda141afedp+6, -0x1.a400dca3e79b8p-49},
     {0x1.4c21741d105e8p+0, -0x1.18590a0b3f969p-55, 0x1.8785896276cf1p-113},
     -159},
    {"TwoFifthsLnOf9Point9e98",
     {0x1.6cb6a143937e5p+6, 0x1.e3645a61f7fa4p-50},
     {0x1.74e04bab3849cp+0, -0x1.57092ea8107e5p-56, 0x1.32dd1c834798ep-110},
     131},
};

INSTANTIATE_TEST_SUITE_P(Kernels, DoubleDoubleExp, testing::ValuesIn(kExpCases),
                         [](const testing::TestParamInfo<ExpCase>& info) { return info.param.rule; });

// pow(1, y) and the powers of y = 0 need these two exactly.
TEST(DoubleDoubleExactness, LnOneIsPlusZeroAndEToTheZeroIsOne) {
  DoubleDouble ln_one = dd::log(1.0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(ln_one.hi), 0u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(ln_one.lo), 0u);
  for (DoubleDouble zero : {DoubleDouble{0.0, 0.0}, DoubleDouble{-0.0, 0.0}}) {
    dd::Scaled one = dd::exp(zero);
    EXPECT_EQ(one.value.hi, 1.0);
    EXPECT_EQ(one.value.lo, 0.0);
    EXPECT_EQ(one.exponent2, 0);
  }
}

// -------------------------------------------------------------------------------------------------
// a * b against exact products

struct ProductCase {
  const char* rule;
  double a;
  DoubleDouble b;
  Triple product;
};
void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.rule; }

class DoubleDoubleProduct : public testing::TestWithParam<ProductCase> {};

TEST_P(DoubleDoubleProduct, IsWithinTwoToMinus104Relative) {
  const ProductCase& row = GetParam();
  DoubleDouble got = dd::mul(row.a, row.b);
  EXPECT_TRUE(is_normalised(got)) << std::hexfloat << got.hi << " " << got.lo;
  EXPECT_LT(error_units(got, row.product), kProductBoundUnits) << std::hexfloat << got.hi << " " << got.lo;
}

const ProductCase kProductCases[] = {
    {"TwoFifthsTimesLn1e139",
     0x1.999999999999ap-2,
     {0x1.400f301d6ea65p+8, 0x1.7108b19f80015p-46},
     {0x1.000c267df21ebp+7, -0x1.f900c1ad3bcf1p-50, 0x1.b411c32666880p-106}},
    {"TwoFifthsTimesLn1eMinus151",
     0x1.999999999999ap-2,
     {-0x1.5bb0bab6fea5fp+8, -0x1.82a0044bf19f9p-46},
     {-0x1.1626fbc59884dp+7, 0x1.b48c33fda62ecp-47, 0x1.fde662f671e6cp-101}},
    {"ThreeHalvesTimesLn1eMinus151",
     0x1.8000000000000p+0,
     {-0x1.5bb0bab6fea5fp+8, -0x1.82a0044bf19f9p-46},
     {-0x1.04c48c093efc8p+9, 0x1.de07fcc70ac85p-45, 0x1p-99}},
    {"FullSignificandsOnBothSides",
     0x1.fffffffffffffp+0,
     {0x1.fffffffffffffp+0, 0x1.fffffffffffffp-54},
     {0x1.fffffffffffffp+1, -0x1p-52, 0x1p-158}},
    {"NegativeFactor",
     -0x1.5555555555555p-3,
     {0x1.2492492492492p+5, -0x1.3000000000000p-50},
     {-0x1.8618618618617p+2, -0x1.af3cf3cf3cf3ep-52, 0x1.e000000000000p-106}},
    {"LargeProduct",
     0x1.23456789abcdep+500,
     {0x1.fedcba9876543p+400, 0x1.1000000000000p-160},
     {0x1.229fb41b91d29p+901, -0x1.e4aee77d5f7ccp+847, 0x1.3579be02468acp+340}},
    {"SmallProduct",
     0x1.0000000000001p-300,
     {0x1.fffffffffffffp-400, -0x1.fffffffffffffp-454},
     {0x1p-699, 0x1.ffffffffffffbp-754, 0x1p-858}},
};

INSTANTIATE_TEST_SUITE_P(Kernels, DoubleDoubleProduct, testing::ValuesIn(kProductCases),
                         [](const testing::TestParamInfo<ProductCase>& info) { return info.param.rule; });

// -------------------------------------------------------------------------------------------------
// Seeded sweeps over the whole range

constexpr int kSweepSize = 400000 / testing_support::kSweepDivisor;

// Every fourth argument lies near 1, within 2^-60 .. 1 of it; the others are uniform in the bits
// of the normal doubles, so log-uniform from the smallest to the largest.
double sweep_argument(std::mt19937_64& generator, int i) {
  if (i % 4 == 0) {
    std::uniform_real_distribution<double> offset(-1.0, 1.0);
    return 1 + std::ldexp(offset(generator), -static_cast<int>(generator() % 61));
  }
  std::uint64_t fraction = generator() >> 12;
  std::uint64_t exponent = 1 + generator() % 2046;
  return std::bit_cast<double>(exponent << 52 | fraction);
}

// Every fourth u is small (within 2^-60 .. 1 of 0), the others uniform over [-709.79, 709.79].
// The low part has eleven bits below the 53 of hi, so that hi + lo is exact in 64 bits.
DoubleDouble sweep_exponent(std::mt19937_64& generator, int i) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  double hi = i % 4 == 0 ? std::ldexp(uniform(generator), -static_cast<int>(generator() % 61))
                         : 709.79 * uniform(generator);
  if (hi == 0) return {0, 0};
  int exponent = 0;
  std::frexp(hi, &exponent);
  auto low_digits = static_cast<double>(static_cast<std::int64_t>(generator() % 2047) - 1023);
  return {hi, std::ldexp(low_digits, exponent - 53 - 11)};
}

// logl and expl serve as the reference where long double is the x87 format or binary128. IBM
// double-double (ppc64el) holds 106 bits but only within the binary64 exponent range: enough for
// ln x of a double, not for e^u, which here reaches beyond it at both ends. binary64 (armhf,
// armel) is too narrow for either.
constexpr bool kLogLibraryIsReference = LDBL_MANT_DIG == 64 || LDBL_MANT_DIG >= 106;
constexpr bool kExpLibraryIsReference = LDBL_MANT_DIG == 64 || LDBL_MANT_DIG == 113;
constexpr const char* kNoLogReference =
    "long double is binary64 on this target: logl is no reference to 2^-100";
constexpr const char* kNoExpReference =
    "long double here is neither the x87 format nor binary128: expl is no reference to 2^-100 over the "
    "range of e^u";

// How far a kernel's result is from the C library's, as a fraction of what is allowed. In the x87
// extended format logl and expl are good to about a unit in the last place (2^-63), so the kernels,
// rounded into it, must agree within one unit; in binary128 they are good to about 2^-112, and
// IBM double-double's logl to about 2^-104, so the kernels' own bound applies.
double share_of_allowed(long double got, long double library, double bound_units) {
  if (library == 0) return got == 0 ? 0 : INFINITY;
  long double difference = std::fabs(got - library);
  if constexpr (LDBL_MANT_DIG == 64) {
    return static_cast<double>(difference / std::ldexp(1.0L, std::ilogb(library) - 63));
  }
  return static_cast<double>(difference / std::fabs(library) * 0x1p100L) / bound_units;
}

TEST(DoubleDoubleSweep, LogAgreesWithTheLibrary) {
  if (!kLogLibraryIsReference) GTEST_SKIP() << kNoLogReference;
  std::mt19937_64 generator(20240611);
  double worst = 0;
  for (int i = 0; i < kSweepSize; ++i) {
    double x = sweep_argument(generator, i);
    DoubleDouble got = dd::log(x);
    long double got_wide = static_cast<long double>(got.hi) + got.lo;
    double share = share_of_allowed(got_wide, std::log(static_cast<long double>(x)), kLogBoundUnits);
    ASSERT_LE(share, 1.0) << std::hexfloat << "x = " << x << ": " << got.hi << " " << got.lo;
    ASSERT_TRUE(is_normalised(got)) << std::hexfloat << "x = " << x;
    worst = std::fmax(worst, share);
  }
  std::printf("ln x: largest difference from logl %.3f of the allowed\n", worst);
}

TEST(DoubleDoubleSweep, ExpAgreesWithTheLibrary) {
  if (!kExpLibraryIsReference) GTEST_SKIP() << kNoExpReference;
  std::mt19937_64 generator(20240612);
  double worst = 0;
  for (int i = 0; i < kSweepSize; ++i) {
    DoubleDouble u = sweep_exponent(generator, i);
    dd::Scaled got = dd::exp(u);
    long double got_wide = std::ldexp(static_cast<long double>(got.value.hi) + got.value.lo, got.exponent2);
    long double library = std::exp(static_cast<long double>(u.hi) + u.lo);
    double share = share_of_allowed(got_wide, library, kExpBoundUnits);
    ASSERT_LE(share, 1.0) << std::hexfloat << "u = " << u.hi << " " << u.lo;
    ASSERT_TRUE(is_normalised(got.value)) << std::hexfloat << "u = " << u.hi << " " << u.lo;
    ASSERT_TRUE(in_value_range(got.value)) << std::hexfloat << "u = " << u.hi << ": " << got.value.hi;
    worst = std::fmax(worst, share);
  }
  std::printf("e^u: largest difference from expl %.3f of the allowed\n", worst);
}

// e^(ln x) = x within 2^-96: ln x is good to 2^-100 relative, so for |ln x| up to 709.8 its error
// is below 2^-90.5 in theory; in practice the double-double holding ln x rounds it to 2^-98, and
// e^u adds its own few 2^-103. Every platform, bit for bit the same.
TEST(DoubleDoubleSweep, ExpOfLogIsTheIdentity) {
  std::mt19937_64 generator(20240613);
  double worst = 0;
  for (int i = 0; i < kSweepSize; ++i) {
    double x = sweep_argument(generator, i);
    dd::Scaled back = dd::exp(dd::log(x));
    ASSERT_TRUE(is_normalised(back.value)) << std::hexfloat << "x = " << x;
    ASSERT_TRUE(in_value_range(back.value)) << std::hexfloat << "x = " << x << ": " << back.value.hi;
    int exponent = 0;
    double mantissa = std::frexp(x, &exponent);
    int shift = back.exponent2 - exponent;
    DoubleDouble scaled{std::ldexp(back.value.hi, shift), std::ldexp(back.value.lo, shift)};
    double units = error_units(scaled, {mantissa, 0, 0});
    ASSERT_LT(units, kExpBoundUnits) << std::hexfloat << "x = " << x;
    worst = std::fmax(worst, units);
  }
  std::printf("e^(ln x) = x: largest relative error %.4f * 2^-100\n", worst);
}

}  // namespace
