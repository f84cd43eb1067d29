// The number reader: what "%f" consumes, what it stores, and what it leaves for the next read.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "arith.h"
#include "bytes_input.h"
#include "capture.h"
#include "extended_literal.h"
#include "power.h"
#include "reader.h"
#include "reader_internal.h"
#include "sweep_share.h"

namespace {

using namespace std::literals;

using Input = BytesInput;

constexpr std::uint32_t kUnchanged = 0x12345678;  // the target's bits before the read

std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

struct Read {
  int result;
  std::uint32_t stored;  // the target's bits afterwards
  int error;             // errno afterwards, 0 before
  std::string left;
};

Read read_one(std::string_view bytes) {
  Input input(bytes);
  float target = std::bit_cast<float>(kUnchanged);
  errno = 0;
  int result = number::scan_float(input.stream(), &target);
  int error = errno;
  return {result, bits_of(target), error, input.rest()};
}

// The bits that strtof gives (exact wherever the store rules agree with nearest rounding).
std::uint32_t nearest_bits(const char* text) { return bits_of(std::strtof(text, nullptr)); }

// ---------------------------------------------------------------------------------------------
// One read: result, stored bits, errno and what is left, one case for each rule

struct ReadCase {
  const char* rule;
  std::string_view input;
  int result;
  std::uint32_t stored;
  int error;
  std::string_view left;
};

// The rule names the case: CTest's names stay the same from build to build.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.rule; }

class ReaderRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderRead, StoresAndLeaves) {
  const ReadCase& c = GetParam();
  Read got = read_one(c.input);
  EXPECT_EQ(got.result, c.result);
  EXPECT_EQ(got.stored, c.stored) << std::hex << "got 0x" << got.stored << ", expected 0x" << c.stored;
  EXPECT_EQ(got.error, c.error);
  EXPECT_EQ(got.left, c.left);
}

const ReadCase kReadCases[] = {
    {"PointFirst", ".5", 1, 0x3F000000, 0, ""},
    {"PointLast", "5.", 1, 0x40A00000, 0, ""},
    {"SignPointAndExponent", "+.5e1", 1, 0x40A00000, 0, ""},
    {"MinusZeroIsNegativeZero", "-0", 1, 0x80000000, 0, ""},
    {"LeadingZerosAreNotSignificant", "007", 1, 0x40E00000, 0, ""},
    {"TrailingZerosCount", "1200.0", 1, 0x44960000, 0, ""},
    {"NoHexadecimalForm", "0x1A", 1, 0x00000000, 0, "x1A"},
    {"ExponentLetterAloneIsExponentZero", "1e\n", 1, 0x3F800000, 0, "\n"},
    {"ExponentSignAloneIsExponentZero", "1e+\n", 1, 0x3F800000, 0, "\n"},
    {"ExponentLetterStaysConsumed", "1ex", 1, 0x3F800000, 0, "x"},
    {"UpperCaseExponentLetter", "25E-1", 1, 0x40200000, 0, ""},
    {"SecondPointEndsTheNumber", "1.2.3", 1, 0x3F99999A, 0, ".3"},
    {"CommaIsNoDecimalPoint", "2,06", 1, 0x40000000, 0, ",06"},
    {"NumberThenLetters", "2.06abc", 1, 0x4003D70A, 0, "abc"},
    {"WhiteSpaceBeforeIsSkipped", " \t\n\v\f42 7", 1, 0x42280000, 0, " 7"},
    {"CarriageReturnLineEndIsALineFeed", "2.5\r\n", 1, 0x40200000, 0, "\n"},
    {"LetterIsNoNumber", "abc", 0, kUnchanged, 0, "abc"},
    {"MinusAloneLeavesTheLineEnd", "-\n", 0, kUnchanged, 0, "\n"},
    {"PlusAloneLeavesTheLineEnd", "+\n", 0, kUnchanged, 0, "\n"},
    {"PointAloneLeavesTheLineEnd", ".\n", 0, kUnchanged, 0, "\n"},
    {"SignThenEndIsNoNumber", "-", 0, kUnchanged, 0, ""},
    {"ExponentWithoutMantissaDigitIsNoNumber", "-.e5", 0, kUnchanged, 0, "e5"},
    {"SpaceAfterSignIsNoNumber", "- 5", 0, kUnchanged, 0, " 5"},
    {"BrokenWordLeavesTheBreakingLetter", "+IX", 0, kUnchanged, 0, "X"},
    {"BrokenNanWordLeavesTheBreakingLetter", "-NAB", 0, kUnchanged, 0, "B"},
    {"WordCutByTheEndIsNoNumber", "+IN", 0, kUnchanged, 0, ""},
    {"PlusInf", "+INF", 1, 0x7F800000, 0, ""},
    {"MinusInf", "-INF", 1, 0xFF800000, 0, ""},
    {"PlusNanHasTheSignBitSet", "+NAN", 1, 0xFFC00000, 0, ""},
    {"MinusNanHasTheSignBitClear", "-NAN", 1, 0x7FC00000, 0, ""},
    {"WordWithoutSignIsNoNumber", "INF", 0, kUnchanged, 0, "INF"},
    {"LowerCaseWordIsNoNumber", "inf", 0, kUnchanged, 0, "inf"},
    {"LowerCaseWordAfterSignIsNoNumber", "+inf", 0, kUnchanged, 0, "inf"},
    {"WordEndsAfterItsThirdLetter", "+INFINITY", 1, 0x7F800000, 0, "INITY"},
    {"TruncatedTowardZeroBelow2To128", "3.4028236e38", 1, 0x7F7FFFFF, 0, ""},
    {"NegativeTruncatedTowardZeroBelow2To128", "-3.4028236e38", 1, 0xFF7FFFFF, 0, ""},
    {"TruncatedTowardZeroFrom2To127", "1.7014120e38", 1, 0x7F000000, 0, ""},  // nearest: 0x7F000001
    {"RoundedToNearestBelow2To127", "1.70141182e38", 1, 0x7F000000, 0, ""},   // up to 2^127
    {"InfinityFrom2To128", "3.5e38", 1, 0x7F800000, fp::kRangeErrno, ""},
    {"NegativeInfinityFrom2To128", "-3.5e38", 1, 0xFF800000, fp::kRangeErrno, ""},
    {"LargestExtendedIsInfinityInFloat", "1e4932", 1, 0x7F800000, fp::kRangeErrno, ""},
    {"ExponentBeyond4932IsInfinity", "1e5000", 1, 0x7F800000, fp::kRangeErrno, ""},
    {"HugeExponentSaturates", "1e99999", 1, 0x7F800000, fp::kRangeErrno, ""},
    {"BelowSmallestSubnormalIsZero", "1e-46", 1, 0x00000000, fp::kRangeErrno, ""},
    {"NegativeBelowSmallestSubnormalIsNegativeZero", "-1e-46", 1, 0x80000000, fp::kRangeErrno, ""},
    {"BelowSmallestSubnormalEvenWhereNearestIsIt", "1e-45", 1, 0x00000000, fp::kRangeErrno, ""},
    {"AboveSmallestSubnormalIsRoundedToNearest", "1.5e-45", 1, 0x00000001, 0, ""},
    {"SubnormalIsKept", "1e-40", 1, 0x000116C2, 0, ""},
    {"NegativeSubnormalIsKept", "-1e-40", 1, 0x800116C2, 0, ""},
    // Zero out of the scaling is zero, not a value below 2^-149: errno stays.
    {"ExponentBelowMinus4932IsZero", "1e-5000", 1, 0x00000000, 0, ""},
    {"HugeNegativeExponentSaturates", "-1e-99999", 1, 0x80000000, 0, ""},
    {"PowerAbove10To4932IsInfiniteSoTheQuotientIsZero", "0.1e-4932", 1, 0x00000000, 0, ""},
    {"ExtendedSubnormalIsBelowSmallestFloat", "1e-4932", 1, 0x00000000, fp::kRangeErrno, ""},
    {"NoSignificantDigitIsZeroWhateverTheExponent", "0.000e99999", 1, 0x00000000, 0, ""},
    // The exact value lies above a float midpoint; its first 18 digits lie below it.
    {"DigitsAfterTheEighteenthAreDroppedWithoutRounding", "1000000049877224874049537", 1, 0x6753C21C, 0, ""},
    {"EmptyInputIsEndOfInput", "", EOF, kUnchanged, 0, ""},
    {"WhiteSpaceOnlyIsEndOfInput", " \t\n\v\f\r ", EOF, kUnchanged, 0, ""},
    {"CtrlZIsEndOfInput",
     "  \x1A"
     "5",
     EOF, kUnchanged, 0, ""},
    {"CtrlZEndsTheNumber",
     "7\x1A"
     "8",
     1, 0x40E00000, 0, ""},
    {"NulIsNoWhiteSpace",
     "\0"
     "5"sv,
     0, kUnchanged, 0,
     "\0"
     "5"sv},
    {"NulEndsTheNumber", "7\0"sv, 1, 0x40E00000, 0, "\0"sv},
    {"HighByteIsNoWhiteSpace",
     "\xA0"
     "5",
     0, kUnchanged, 0,
     "\xA0"
     "5"},
    {"HighByteEndsTheNumber", "7\xFF", 1, 0x40E00000, 0, "\xFF"},
};

INSTANTIATE_TEST_SUITE_P(Reader, ReaderRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.rule; });

// ---------------------------------------------------------------------------------------------
// Reads in sequence over one stream

TEST(ReaderSequence, ValuesOnOneLineServeTheFollowingReads) {
  Input input("2.06 1176\n0.15\t0.59\n");
  float values[4] = {};
  for (float& value : values) EXPECT_EQ(number::scan_float(input.stream(), &value), 1);
  EXPECT_EQ(bits_of(values[0]), 0x4003D70Au);
  EXPECT_EQ(values[1], 1176.0f);
  EXPECT_EQ(bits_of(values[2]), nearest_bits("0.15"));
  EXPECT_EQ(bits_of(values[3]), nearest_bits("0.59"));
  float target = 1.0f;
  EXPECT_EQ(number::scan_float(input.stream(), &target), EOF);
  EXPECT_EQ(target, 1.0f);
}

TEST(ReaderSequence, TheRestAfterASecondPointIsTheNextNumber) {
  Input input("1.2.3");
  float e = 0, d = 0;
  EXPECT_EQ(number::scan_float(input.stream(), &e), 1);
  EXPECT_EQ(number::scan_float(input.stream(), &d), 1);
  EXPECT_EQ(bits_of(e), nearest_bits("1.2"));
  EXPECT_EQ(bits_of(d), nearest_bits("0.3"));
}

TEST(ReaderSequence, AFailureRepeatsOnTheSameCharacter) {
  Input input("abc 5");
  float target = 1.0f;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(number::scan_float(input.stream(), &target), 0);
  EXPECT_EQ(target, 1.0f);
  EXPECT_EQ(input.rest(), "abc 5");
}

TEST(ReaderSequence, AFailureAtALineEndLetsTheNextReadGoOn) {
  Input input("-\n7");
  float target = 1.0f;
  EXPECT_EQ(number::scan_float(input.stream(), &target), 0);
  EXPECT_EQ(number::scan_float(input.stream(), &target), 1);
  EXPECT_EQ(target, 7.0f);
}

TEST(ReaderSequence, EndOfInputIsStickyAfterANumberWithoutALineEnd) {
  Input input("2.5");
  float target = 0;
  EXPECT_EQ(number::scan_float(input.stream(), &target), 1);
  EXPECT_EQ(target, 2.5f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(number::scan_float(input.stream(), &target), EOF);
  EXPECT_EQ(target, 2.5f);
}

// Every byte that is neither white space, a digit, a sign, a point, a carriage return nor Ctrl-Z
// makes the read fail and stays, with what follows it, for the next read.
TEST(ReaderSequence, EveryOtherByteFailsAndStays) {
  for (int byte = 0; byte < 256; ++byte) {
    if (std::strchr("\t\n\v\f\r +-.0123456789\x1A", byte) != nullptr && byte != 0) continue;
    std::string input = {static_cast<char>(byte), '5'};
    Read got = read_one(input);
    EXPECT_EQ(got.result, 0) << "byte " << byte;
    EXPECT_EQ(got.stored, kUnchanged) << "byte " << byte;
    EXPECT_EQ(got.left, input) << "byte " << byte;
  }
}

// ---------------------------------------------------------------------------------------------
// The scanned parts: M, its digit count, P and the written exponent

struct ScanCase {
  const char* rule;
  const char* input;
  bool negative;
  std::uint64_t mantissa;
  int digits;
  int before_point;
  int exponent;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.rule; }

class ReaderScan : public testing::TestWithParam<ScanCase> {};

TEST_P(ReaderScan, Parts) {
  const ScanCase& c = GetParam();
  Input input(c.input);
  number::Scanned got = number::scan(input.stream());
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.negative, c.negative);
  EXPECT_EQ(got.mantissa, c.mantissa);
  EXPECT_EQ(got.digits, c.digits);
  EXPECT_EQ(got.before_point, c.before_point);
  EXPECT_EQ(got.exponent, c.exponent);
}

const ScanCase kScanCases[] = {
    {"ZerosAfterThePointBeforeTheFirstDigitMakePNegative", "0.00012345e3", false, 12345, 5, -3, 3},
    {"LeadingZerosBeforeThePointDoNotCount", "007.50", false, 750, 3, 1, 0},
    {"DroppedDigitsBeforeThePointCount", "-12345678901234567890123.5e-3", true, 123456789012345678, 18, 23,
     -3},
    {"DroppedDigitsAfterThePointDoNot", "0.000123456789012345678901", false, 123456789012345678, 18, -3, 0},
    {"NoPointCountsEverySignificantDigit", "100", false, 100, 3, 3, 0},
    {"NoSignificantDigit", "-000e7", true, 0, 0, 0, 7},
};

INSTANTIATE_TEST_SUITE_P(Reader, ReaderScan, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& info) { return info.param.rule; });

TEST(ReaderScanValue, ScaleIsExponentPlusPMinusDigits) {
  using testing_support::operator""_x;
  Input input("12345678901234567890123.5e-3");  // s = -3 + 23 - 18 = 2
  EXPECT_EQ(number::value_of(number::scan(input.stream())),
            x87::Extended(0xAB54A98CEB1F0A78p0_x));  // 12345678901234567800
}

// ---------------------------------------------------------------------------------------------
// 10^k, correctly rounded to the extended format

// 10^k as an exact integer, 32 bits a limb, least significant first, one multiplication by ten
// after another; and its value rounded to 64 significant bits, ties to even.
class ExactPowerOfTen {
 public:
  void times_ten() {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t product = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  x87::Extended nearest_extended() const {
    int length = static_cast<int>(32 * limbs_.size()) - std::countl_zero(limbs_.back());
    int dropped = std::max(length - 64, 0);
    std::uint64_t top = 0;
    for (int i = length - 1; i >= dropped; --i) top = top << 1 | bit(i);
    bool half = dropped > 0 && bit(dropped - 1) != 0;
    bool beyond_half = false;
    for (int i = dropped - 2; i >= 0 && !beyond_half; --i) beyond_half = bit(i) != 0;
    int exponent = length - 1;
    if (half && (beyond_half || (top & 1) != 0) && ++top == 0) {
      top = std::uint64_t{1} << 63;
      ++exponent;
    }
    top <<= 64 - std::min(length, 64);
    return {top, static_cast<std::uint16_t>(exponent + 16383)};
  }

 private:
  std::uint64_t bit(int i) const { return limbs_[static_cast<std::size_t>(i / 32)] >> (i % 32) & 1; }

  std::vector<std::uint32_t> limbs_{1};
};

TEST(ReaderPowerOfTen, EveryPowerUpTo4932IsCorrectlyRounded) {
  int mismatches = 0;
  ExactPowerOfTen exact;
  for (int k = 0; k <= number::kLargestDecimalExponent; ++k, exact.times_ten()) {
    number::PowerOfTen power = number::power_of_ten(k);
    x87::Exceptions raised = 0;
    x87::Extended got = x87::from_scaled(power.significand, power.exponent2, raised);
    if (got != exact.nearest_extended() && ++mismatches <= 10) {
      ADD_FAILURE() << "10^" << k << ": significand 0x" << std::hex << power.significand << std::dec
                    << " * 2^" << power.exponent2;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------------------------
// Random decimals against strtold

// A random decimal (sign, leading zeros, a point anywhere, an exponent) whose scale s, with M its
// first up to 18 significant digits, lies in -27..27 and whose value lies below 10^45.
struct Decimal {
  std::string text;
  std::string first18;  // the same with the digits after the 18th significant one written as 0
};

Decimal random_decimal(std::mt19937_64& random) {
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int zeros = below(4), count = 1 + below(25);
  std::string digits(zeros, '0'), first18(zeros, '0');
  for (int i = 0; i < count; ++i) {
    char digit = static_cast<char>('0' + (i == 0 ? 1 + below(9) : below(10)));
    digits += digit;
    first18 += i < 18 ? digit : '0';
  }
  int point = below(zeros + count + 2) - 1;   // where "." goes; -1: nowhere
  int p = point < 0 ? count : point - zeros;  // P: all digits, or those before the point less the zeros
  int m = std::min(count, 18);
  int scale = -27 + below(std::min(27, 45 - m) + 28);
  int exponent = scale - p + m;
  const char* sign = below(3) == 0 ? "-" : (below(2) == 0 ? "+" : "");
  std::string tail = exponent == 0 && below(2) == 0 ? "" : (below(2) ? "e" : "E") + std::to_string(exponent);
  auto compose = [&](std::string body) {
    if (point >= 0) body.insert(static_cast<std::size_t>(point), ".");
    return sign + body + tail;
  };
  return {compose(digits), compose(first18)};
}

// With |s| <= 27, 10^|s| is exact in the extended format, so the reader's one multiplication or
// division is the correctly rounded value of its 18 digits, which is strtold's; the values lie
// above 1e-27, far from the float subnormals, and the store rules from 2^127 up apply to both.
float expected_store(long double exact, int& error) {
  long double magnitude = std::fabs(exact);
  error = magnitude >= 0x1p128L ? fp::kRangeErrno : 0;
  if (error != 0) return std::copysign(INFINITY, static_cast<float>(exact));
  float nearest = static_cast<float>(exact);
  if (magnitude >= 0x1p127L && std::fabs(static_cast<long double>(nearest)) > magnitude) {
    return std::nextafter(nearest, 0.0f);  // truncated toward zero
  }
  return nearest;
}

// What the reader made of each of 200,000 random decimals (seed 1978), read one after another
// from one text, white space between them.
struct DecimalRead {
  Decimal decimal;
  int scanned;
  float value;
  int error;
};

struct RandomDecimals {
  std::vector<DecimalRead> reads;
  std::string rest;  // what the reader left of the text
};

RandomDecimals read_random_decimals() {
  std::mt19937_64 random(1978);
  RandomDecimals result;
  std::string text;
  for (int i = 0; i < 200'000; ++i) {
    result.reads.push_back({random_decimal(random), 0, 0, 0});
    text += (i == 0 ? "" : i % 7 == 0 ? "\n" : " ") + result.reads.back().decimal.text;
  }
  Input input(text);
  for (DecimalRead& read : result.reads) {
    errno = 0;
    read.scanned = number::scan_float(input.stream(), &read.value);
    read.error = errno;
  }
  result.rest = input.rest();
  return result;
}

// glibc's strtold is correctly rounded in long double: the x87 format on x86, rounded once more to
// 64 bits where long double is wider (binary128, IBM double-double).
TEST(ReaderRandom, DecimalsWithExactPowersMatchStrtold) {
  if (!testing_support::kWideLongDouble) GTEST_SKIP() << testing_support::kNarrowLongDouble;
  RandomDecimals decimals = read_random_decimals();
  int mismatches = 0;
  for (const DecimalRead& read : decimals.reads) {
    ASSERT_EQ(read.scanned, 1) << read.decimal.text;
    int expected_error = 0;
    long double exact = std::strtold(read.decimal.first18.c_str(), nullptr);
    long double rounded = testing_support::as_long_double(testing_support::nearest_extended(exact));
    float expected = expected_store(rounded, expected_error);
    if ((bits_of(read.value) != bits_of(expected) || read.error != expected_error) && ++mismatches <= 10) {
      ADD_FAILURE() << read.decimal.text << ": got " << read.value << " (errno " << read.error
                    << "), expected " << expected << " (errno " << expected_error << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(decimals.rest, "");
}

// The same reads as a digest of each float's bits and errno, recorded on x86-64 where the test
// above checks every one; where long double is binary64 (armhf, armel) this is the check. A change
// that changes a result is checked on x86-64, then its digest recorded anew.
TEST(ReaderRandom, DecimalsGiveTheResultsRecordedOnX8664) {
  RandomDecimals decimals = read_random_decimals();
  testing_support::Digest digest;
  for (const DecimalRead& read : decimals.reads) {
    ASSERT_EQ(read.scanned, 1) << read.decimal.text;
    digest.add(std::uint64_t{bits_of(read.value)} << 32 | static_cast<std::uint32_t>(read.error));
  }
  EXPECT_EQ(digest.hex(), "0xC7EF5E33D353AD52");
  EXPECT_EQ(decimals.rest, "");
}

// ---------------------------------------------------------------------------------------------
// The software arithmetic's store

class ReaderSoftware : public testing_support::FaultTrap {
 protected:
  void SetUp() override {
    FaultTrap::SetUp();
    fp::select(fp::Arithmetic::software);
  }
};

TEST_F(ReaderSoftware, BelowTheNormalRangeBecomesZeroOfTheSign) {
  Read positive = read_one("1e-40");
  EXPECT_EQ(positive.stored, 0x00000000u);
  EXPECT_EQ(positive.error, 0);
  EXPECT_EQ(read_one("-1e-40").stored, 0x80000000u);
  EXPECT_EQ(read_one("1e-46").error, fp::kRangeErrno);  // below 2^-149 as on the unit
}

TEST_F(ReaderSoftware, FromTheSmallestNormalUpTheStoreIsAsOnTheUnit) {
  for (const char* text : {"1.17549435082228751e-38", "1.2e-38", "-1.2e-38", "0.5", "3.4028235e38"}) {
    EXPECT_EQ(read_one(text).stored, nearest_bits(text)) << text;
  }
  EXPECT_EQ(read_one("3.4028236e38").stored, 0x7F7FFFFFu);
  EXPECT_EQ(read_one("-NAN").stored, 0x7FC00000u);  // reading a NaN is no arithmetic on it
}

// ---------------------------------------------------------------------------------------------
// The multiplication that overflows the extended range

TEST(ReaderDeathTest, OverflowingScaleEndsTheRunWithTheFaultReport) {
  EXPECT_EXIT(
      {
        Input input("2e4932");
        float target = 0;
        number::scan_float(input.stream(), &target);
      },
      testing::ExitedWithCode(3), "Floating point error: Overflow\\.");
}

using ReaderFault = testing_support::FaultTrap;

TEST_F(ReaderFault, AProductBeyondTheLargestExtendedValueIsAnOverflow) {
  for (const char* text : {"2e4932", "-2e4932", "10e4932", "1.19e4932"}) {
    Input input(text);
    float target = 1.0f;
    EXPECT_EQ(testing_support::fault_of([&] { number::scan_float(input.stream(), &target); }),
              fp::Fault::overflow)
        << text;
    EXPECT_EQ(target, 1.0f) << text << ": nothing stored";
  }
}

// An exponent beyond 4932 gives the largest extended value without any multiplication.
TEST_F(ReaderFault, NoFaultUpToTheLargestExtendedValueOrBeyondTheExponentLimit) {
  for (const char* text : {"1e4932", "1.18973149535723176e4932", "-1.1e4932", "2e4933", "2e49320"}) {
    Read got = read_one(text);  // a fault would throw out of the test
    EXPECT_EQ(got.stored & 0x7FFFFFFFu, 0x7F800000u) << text;
    EXPECT_EQ(got.error, fp::kRangeErrno) << text;
  }
}

// ---------------------------------------------------------------------------------------------
// Bad input: long, odd or hostile, with the right value and quickly

std::string repeated(std::string_view piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ReaderBadInput, AMillionDigitsAfterThePointGiveTheFirst18) {
  Read got = read_one("0." + repeated("1234567890", 100'000) + "\n");
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.stored, nearest_bits("0.123456789012345678"));
  EXPECT_EQ(got.left, "\n");
}

// The power 10^(10^6 - 18) is above 10^4932, so infinite, and an infinity passes the store
// unchanged.
TEST(ReaderBadInput, AMillionDigitsBeforeThePointAreInfinite) {
  Read got = read_one(repeated("1234567890", 100'000) + "x");
  EXPECT_EQ(got.stored, 0x7F800000u);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.left, "x");
}

// Counters beyond their saturation must not wrap into a finite or opposite scale.
TEST(ReaderBadInput, MoreDigitsThanTheCountersHold) {
  EXPECT_EQ(read_one(std::string(3'000'000, '9') + "e-4932").stored, 0x7F800000u);
  EXPECT_EQ(read_one("-0." + std::string(3'000'000, '0') + "1e4932").stored, 0x80000000u);
}

TEST(ReaderBadInput, DroppedDigitsKeepTheirPlace) {
  EXPECT_EQ(read_one("1" + std::string(4000, '0') + "e-4000").stored, 0x3F800000u);
  EXPECT_EQ(read_one("0." + std::string(2000, '0') + "5e2001").stored, 0x40A00000u);
  EXPECT_EQ(read_one("0." + std::string(2000, '0') + "5e1990").stored, nearest_bits("5e-11"));
  Read tiny = read_one("0." + std::string(2000, '0') + "5");
  EXPECT_EQ(tiny.stored, 0x00000000u);
  EXPECT_EQ(tiny.error, fp::kRangeErrno);
}

TEST(ReaderBadInput, AThousandDigitExponent) {
  EXPECT_EQ(read_one("1e" + std::string(999, '0') + "5").stored, 0x47C35000u);  // 1e5
  Read huge = read_one("1e" + std::string(1000, '9') + " ");
  EXPECT_EQ(huge.stored, 0x7F800000u);
  EXPECT_EQ(huge.error, fp::kRangeErrno);
  EXPECT_EQ(huge.left, " ");
  Read tiny = read_one("1e-" + std::string(1000, '9'));
  EXPECT_EQ(tiny.stored, 0x00000000u);
  EXPECT_EQ(tiny.error, 0);
}

// An exponent beyond 4932 decides alone, whatever the digits' place says.
TEST(ReaderBadInput, ASaturatedExponentDecidesAlone) {
  EXPECT_EQ(read_one(std::string(100'000, '0') + "1e-100000").stored, 0x00000000u);
  EXPECT_EQ(read_one("1" + std::string(100'000, '0') + "e-100000").stored, 0x00000000u);
  Read huge = read_one("0." + std::string(100'000, '0') + "1e100000");
  EXPECT_EQ(huge.stored, 0x7F800000u);
  EXPECT_EQ(huge.error, fp::kRangeErrno);
}

TEST(ReaderBadInput, ALongLineWithoutALineEnd) {
  Input input(repeated("7 ", 10'000) + "1e");
  float target = 0;
  for (int i = 0; i < 10'000; ++i) ASSERT_EQ(number::scan_float(input.stream(), &target), 1);
  EXPECT_EQ(number::scan_float(input.stream(), &target), 1);
  EXPECT_EQ(target, 1.0f);
  EXPECT_EQ(number::scan_float(input.stream(), &target), EOF);
}

}  // namespace
