// The report's number formats: "%f" with six decimals, "%i", and the printf-like expansion.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "fixed6_reference.h"
#include "format.h"
#include "sweep_share.h"

namespace {

double from_bits32(std::uint32_t bits) { return std::bit_cast<float>(bits); }
double from_bits64(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// The formatter's text; the characters after it must stay as they were (no NUL, no overrun).
std::string fixed6(double value) {
  char out[number::kFixedMax + 8];
  std::memset(out, '#', sizeof out);
  std::size_t length = number::format_fixed6(value, out);
  EXPECT_LE(length, number::kFixedMax);
  EXPECT_EQ(std::string(out + length, sizeof out - length), std::string(sizeof out - length, '#'));
  return std::string(out, length);
}

// ---------------------------------------------------------------------------------------------
// "%f": one case for each rule

struct FixedCase {
  const char* rule;
  double value;
  std::string text;
};

// The rule names the case: CTest's names stay the same from build to build.
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.rule; }

class FormatFixed6 : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed6, PrintsTheRoundedExactValue) {
  EXPECT_EQ(fixed6(GetParam().value), GetParam().text) << std::hexfloat << GetParam().value;
}

const FixedCase kFixedCases[] = {
    {"Zero", 0.0, "0.000000"},
    {"ExactTieGoesToEvenDown", 0.0078125, "0.007812"},
    {"ExactTieGoesToEvenUp", 0.0234375, "0.023438"},
    {"NegativeTieGoesToEven", -2.5078125, "-2.507812"},
    {"NegativeRoundedAwayFromZeroKeepsItsSign", -0.0000006, "-0.000001"},
    {"NegativeRoundedToZeroHasNoSign", -0.0000004, "0.000000"},
    {"NegativeZeroHasNoSign", -0.0, "0.000000"},
    // The double nearest 5e-7 lies just below the tie, so it rounds to zero, and without a sign.
    {"NegativeJustBelowTheTieHasNoSign", -5e-7, "0.000000"},
    {"SmallestSubnormalRoundsToZero", from_bits32(0x00000001), "0.000000"},
    {"NegativeSmallestSubnormalHasNoSign", from_bits32(0x80000001), "0.000000"},
    {"RoundingCarriesIntoANewDigit", 999999.9999996, "1000000.000000"},
    {"NegativeRoundingCarriesIntoANewDigit", -999999.9999996, "-1000000.000000"},
    {"JustBelowTheTieDoesNotCarry", 999999.9999995, "999999.999999"},  // 999999.99999949999...
    {"FloatJustBelowOneCarries", from_bits32(0x3F7FFFFF), "1.000000"},
    {"CarryToTen", 9.9999995000001, "10.000000"},
    {"TwelveIntegerDigitsShowSixDecimals", 999999999999.9998779296875, "999999999999.999878"},
    {"TwelveIntegerDigitsRoundAtTheSixthDecimal", 123456789012.345672607421875, "123456789012.345673"},
    {"ThirteenIntegerDigitsRoundAt18Digits", 9999999999999.998046875, "9999999999999.998050"},
    {"EighteenDigitsBeginAt10To12", 1000000000000.0001220703125, "1000000000000.000120"},
    {"EighteenDigitTieGoesToEvenDown", 1000000000000.015625, "1000000000000.015620"},
    {"EighteenDigitTieGoesToEvenUp", 1000000000000.046875, "1000000000000.046880"},
    {"EighteenIntegerDigitsHaveZeroDecimals", 999999999999999872.0, "999999999999999872.000000"},
    {"TwoTo63RoundsAt18Digits", 9223372036854775808.0, "9223372036854775810.000000"},
    {"FloatNearest10To20", from_bits32(0x60AD78EC), "100000002004087734000.000000"},
    {"FortyDigitsExactlyKeepSixDecimals", from_bits32(0x77F684DF),  // 9999999790214767953607394487959552
     "9999999790214767950000000000000000.000000"},
    {"ThirtyFiveIntegerDigitsLeaveFiveDecimals", from_bits32(0x77F684E0),
     "10000000409184787600000000000000000.00000"},
    {"FloatMaxHasOneDecimal", FLT_MAX, "340282346638528860000000000000000000000.0"},
    {"NegativeFloatMax", -FLT_MAX, "-340282346638528860000000000000000000000.0"},
    // Beyond every float: the integer digits alone, with neither decimals nor a point.
    {"BeyondFortyIntegerDigitsNoPoint", DBL_MAX, "179769313486231571" + std::string(291, '0')},
    {"PositiveInfinity", std::numeric_limits<double>::infinity(), "+INF"},
    {"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-INF"},
    {"QuietNan", from_bits64(0x7FF8000000000000), "+NAN"},
    {"NegativeQuietNan", from_bits64(0xFFF8000000000000), "-NAN"},
    {"PowerRoutineNanByItsSignBit", from_bits64(0xFFF8048000000000), "-NAN"},
    {"NanWithPayload", from_bits64(0x7FF0000000000001), "+NAN"},
    {"NegativeNanWithPayload", from_bits64(0xFFF123456789ABCD), "-NAN"},
    {"FloatNanWidened", from_bits32(0xFFC00000), "-NAN"},
    {"ReportModulus", from_bits32(0x48492C00), "206000.000000"},
    {"ReportPressure", 60.0, "60.000000"},
    {"ReportStrength200", from_bits32(0x39275C90), "0.000160"},
    {"ReportStrength1000", from_bits32(0x3A52189F), "0.000801"},
    {"ReportStrength6000", from_bits32(0x3BA1E5B1), "0.004941"},
    {"ReportStability200", from_bits32(0x3B0890B7), "0.002084"},
    {"ReportStability1000", from_bits32(0x3B8251D2), "0.003977"},
    {"ReportStability6000", from_bits32(0x3C079C87), "0.008277"},
};

INSTANTIATE_TEST_SUITE_P(Format, FormatFixed6, testing::ValuesIn(kFixedCases),
                         [](const testing::TestParamInfo<FixedCase>& info) { return info.param.rule; });

// Only the text of this number may decide whether it rounded to zero, not what an earlier,
// longer number left behind it.
TEST(FormatFixed6Zero, NoSignOnARoundedZeroAfterALongerNumber) {
  for (double longer : {DBL_MAX, -1e30, 100.5}) {
    fixed6(longer);
    EXPECT_EQ(fixed6(-0.0000004), "0.000000") << "after " << longer;
    fixed6(longer);
    EXPECT_EQ(fixed6(-0.0), "0.000000") << "after " << longer;
  }
}

// ---------------------------------------------------------------------------------------------
// "%f" against the reference built from glibc's exact conversions (fixed6_reference.h)

// Counts mismatches and reports the first few of them.
class Sweep {
 public:
  void check(double value) {
    ++checked_;
    std::string expected = reference::fixed6(value);
    std::string got = fixed6(value);
    if (got == expected) return;
    if (++mismatches_ <= 10) {
      ADD_FAILURE() << std::hexfloat << value << " (bits 0x" << std::hex
                    << std::bit_cast<std::uint64_t>(value) << "): got \"" << got << "\", expected \""
                    << expected << "\"";
    }
  }
  // center and `steps` neighbours on each side, in center's own format (float or double)
  template <class Real>
  void around(Real center, int steps) {
    Real up = center, down = center;
    check(center);
    for (int i = 0; i < steps; ++i) {
      check(up = std::nextafter(up, static_cast<Real>(INFINITY)));
      check(down = std::nextafter(down, static_cast<Real>(-INFINITY)));
    }
  }
  ~Sweep() { EXPECT_EQ(mismatches_, 0) << "of " << checked_ << " values"; }

 private:
  long checked_ = 0;
  long mismatches_ = 0;
};

TEST(FormatFixed6Sweep, RandomFloatBitPatterns) {
  Sweep sweep;
  std::mt19937 random(20240611);
  for (int i = 0; i < 2'000'000 / testing_support::kSweepDivisor; ++i) sweep.check(from_bits32(random()));
}

TEST(FormatFixed6Sweep, FloatsAroundTheRuleBoundaries) {
  Sweep sweep;
  // Powers of ten (where digits are added and the 18- and 40-digit rules begin), the rounded
  // zero at 5e-7, and the largest float, with their negatives.
  for (int k = -7; k <= 38; ++k) {
    float power = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
    sweep.around(power, 2000);
    sweep.around(-power, 2000);
  }
  sweep.around(5e-7f, 2000);
  sweep.around(-5e-7f, 2000);
  sweep.around(-FLT_MAX, 2000);
  // Exact ties at the sixth decimal: odd multiples of 2^-7.
  for (int m = 1; m < (1 << 18); m += 2) sweep.check(std::ldexp(static_cast<double>(m), -7));
}

TEST(FormatFixed6Sweep, DoublesAroundTheRuleBoundaries) {
  Sweep sweep;
  for (int k = -7; k <= 45; ++k) {
    double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    sweep.around(power, 2000);
    sweep.around(-power, 2000);
  }
  sweep.around(5e-7, 2000);
  sweep.around(-5e-7, 2000);
  sweep.around(DBL_MAX, 200);
  // Exact ties at the 18th digit, just above 10^12 (odd multiples of 2^-6) and 10^15 (of 2^-3).
  for (int m = 1; m < 20000; m += 2) {
    sweep.check(1e12 + std::ldexp(static_cast<double>(m), -6));
    sweep.check(1e15 + std::ldexp(static_cast<double>(m), -3));
  }
}

// The short way's limits: 2^32 millionths (and the rounding that would carry to it), the last
// exponent it computes exactly (2^-20 down to 2^-21, where every value rounds to zero), the
// smallest subnormal, exact ties in the 32 bits; and beyond it, where the general way takes over.
TEST(FormatFixed6Sweep, AroundTheShortWaysLimits) {
  Sweep sweep;
  for (double center :
       {0x1p32 / 1e6, 4294.9672955, 0x1p-20, 0x1p-21, 0x1p-22, 4.9406564584124654e-324, 0x1p52}) {
    sweep.around(center, 3000);
    sweep.around(-center, 3000);
  }
  for (int m = 1; m < 4000; m += 2) {
    sweep.check(4294.0 + std::ldexp(static_cast<double>(m), -7));
    sweep.check(std::ldexp(static_cast<double>(m), -7));
  }
}

TEST(FormatFixed6Sweep, RandomDoubles) {
  Sweep sweep;
  std::mt19937_64 random(7341);
  std::uniform_int_distribution<int> exponent(-30, 140);  // 1e-9 to 1e42: every rule's range
  for (int i = 0; i < 300'000 / testing_support::kSweepDivisor; ++i) {
    double significand = std::ldexp(static_cast<double>(random() >> 11), -53);  // [0, 1)
    double value = std::ldexp(1.0 + significand, exponent(random));
    sweep.check(random() & 1 ? -value : value);
  }
  for (int i = 0; i < 50'000 / testing_support::kSweepDivisor; ++i) sweep.check(from_bits64(random()));
}

// ---------------------------------------------------------------------------------------------
// "%i"

TEST(FormatInt, DecimalDigitsWithAMinusSignAndNoPadding) {
  struct {
    long long value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {6000, "6000"},
      {INT16_MAX, "32767"},
      {INT16_MIN, "-32768"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    char out[number::kIntMax + 4];
    std::memset(out, '#', sizeof out);
    std::size_t length = number::format_int(c.value, out);
    EXPECT_EQ(std::string(out, length), c.text);
    EXPECT_EQ(out[length], '#') << "nothing written after the digits";
  }
}

// ---------------------------------------------------------------------------------------------
// The expansion of a format

// Calls vformat without the compiler's check of the format, so that unknown sequences can be passed.
std::size_t expand(char* out, std::size_t capacity, const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::size_t length = number::vformat(out, capacity, fmt, args);
  va_end(args);
  return length;
}

TEST(FormatExpand, ReportLinesExpandTheirFields) {
  char out[128];
  EXPECT_EQ(expand(out, sizeof out, "\nH = %i, q = %f mPa", 200, 2.0), 26u);
  EXPECT_STREQ(out, "\nH = 200, q = 2.000000 mPa");
  expand(out, sizeof out, "\nh2 = %f\n", -std::numeric_limits<double>::quiet_NaN());
  EXPECT_STREQ(out, "\nh2 = -NAN\n");
  expand(out, sizeof out, "%i|%i|%f", -32768, 0, -0.0);
  EXPECT_STREQ(out, "-32768|0|0.000000");
}

TEST(FormatExpand, PercentSequences) {
  char out[64];
  expand(out, sizeof out, "%s: %s error\n", "pow", "DOMAIN");
  EXPECT_STREQ(out, "pow: DOMAIN error\n");
  expand(out, sizeof out, "Floating point error: %s.\n", "Divide by 0");
  EXPECT_STREQ(out, "Floating point error: Divide by 0.\n");
  // An unknown sequence, "%d" and "%%" among them, is copied as it stands and takes no argument.
  expand(out, sizeof out, "%q %d %% %i", 5);
  EXPECT_STREQ(out, "%q %d %% 5");
  expand(out, sizeof out, "ends in %");
  EXPECT_STREQ(out, "ends in %");
}

TEST(FormatExpand, TruncatesAtTheCapacityWithANul) {
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(expand(out, 5, "abcdefgh"), 4u);
  EXPECT_EQ(std::string(out, 6), std::string("abcd\0#", 6));

  std::memset(out, '#', sizeof out);
  EXPECT_EQ(expand(out, 8, "h = %f", 0.5), 7u);  // cut inside the field
  EXPECT_EQ(std::string(out, 9), std::string("h = 0.5\0#", 9));

  std::memset(out, '#', sizeof out);
  EXPECT_EQ(expand(out, 1, "abc"), 0u);
  EXPECT_EQ(std::string(out, 2), std::string("\0#", 2));
}

TEST(FormatExpand, CapacityZeroWritesNothing) {
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(expand(out, 0, "abc %i", 1), 0u);
  EXPECT_EQ(std::string(out, 4), "####");
}

}  // namespace
