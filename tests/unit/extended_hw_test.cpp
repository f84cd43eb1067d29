// The software extended type against the x87 unit itself: every operation and conversion must
// give the unit's bits and the unit's invalid, zero-divide and overflow flags. Tables of edge
// operands, one per rule, then seeded random sweeps over a mix of operand shapes.
//
// The sweeps take about 15 s in a release build (a tenth of the cases under the sanitizers and
// under the emulator of a cross build for i386: sweep_share.h); the long variant runs ten times
// as many:
//   SHELLWALL_LONG_SWEEPS=1 build/tests/unit_tests --gtest_filter='ExtendedHardware*'
// On processors without the unit (aarch64) the file is one skipped test.
#include <gtest/gtest.h>

#include <cfloat>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "extended.h"
#include "extended_literal.h"
#include "sweep_share.h"

namespace {

using testing_support::sweep_cases;
using x87::Exceptions;
using x87::Extended;

// The x87 format stores the leading 1 of the significand explicitly, in bit 63. A normal number
// needs it set; with exponent field 0 a clear bit marks a denormal. Code that builds encodings by
// hand has to keep this pairing or it makes a value the unit rejects.
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
// Exponent field e stands for 2^(e - 16383). Field 0 shares the scale of field 1, so 1 - kBias =
// -16382 is the lowest exponent of a normal number and also the one denormals are measured from.
constexpr int kBias = 16383;

// ---------------------------------------------------------------------------------------------
// The unit: its ten bytes are the software type's, and its flags are read from its status word

// On x86 the shared conversions copy the ten bytes, the software type's and the unit's alike.
long double on_unit(Extended value) { return testing_support::as_long_double(value); }
Extended from_unit(long double wide) { return testing_support::extended(wide); }

// The sign and exponent come first here, as a value is written, while the aggregate holds the
// significand first. Both parameters are integers, so swapped arguments would compile and quietly
// truncate the significand to 16 bits.
constexpr Extended bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return {significand, sign_exponent};
}
// Literals need the L suffix unless a double holds them exactly: without it the compiler rounds to
// 53 bits and to the binary64 range first, so 0x1p-16380 would arrive as zero and a tie at the
// 64th bit would be lost.
Extended ext(long double value) { return from_unit(value); }

// The unit's own status and control words, by its own instructions: <cfenv> would do, but
// mingw-w64's asks the processor whether it has SSE (cpuid) at every call, which a virtual
// machine makes a hundred times slower than the operation itself.
constexpr std::uint16_t kInvalidFlag = 0x01;
// Bits 1, 4 and 5 of the status word (denormal operand, underflow, inexact) have no constant here,
// so a difference in those conditions is not seen by any comparison below.
constexpr std::uint16_t kZeroDivideFlag = 0x04;
constexpr std::uint16_t kOverflowFlag = 0x08;
// With both bits clear the unit rounds to nearest, ties to even, the mode the arithmetic cases
// rely on.
constexpr std::uint16_t kRoundingControl = 0x0C00;  // 11: toward zero

// The unit's flags are sticky: an operation sets them and none clears them. Without this call
// before a case, an overflow from an earlier case would be read as the present one's.
void clear_unit_flags() { asm volatile("fnclex" : : : "memory"); }

// Reading leaves the flags set. The unit's bits are translated one at a time into the software
// type's constants, so the two numberings need not agree.
Exceptions unit_flags() {
  std::uint16_t status = 0;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  return ((status & kInvalidFlag) != 0 ? x87::kInvalid : 0) |
         ((status & kZeroDivideFlag) != 0 ? x87::kZeroDivide : 0) |
         ((status & kOverflowFlag) != 0 ? x87::kOverflow : 0);
}

// The control word is read, changed and written back so that the precision control and the
// exception masks keep their values. Passing false does not restore an earlier mode: it selects
// nearest, whatever was set before.
void set_unit_rounding_toward_zero(bool toward_zero) {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control) : : "memory");
  control = static_cast<std::uint16_t>((control & ~kRoundingControl) | (toward_zero ? kRoundingControl : 0));
  asm volatile("fldcw %0" : : "m"(control) : "memory");
}

// ---------------------------------------------------------------------------------------------
// One case: an operation, its operands, and what it gave

enum class Op {
  // Each rounding mode of a narrowing is an operation of its own, so a Case needs no mode field. A
  // new enumerator needs a branch in op_name, describe, unit_result, software_result and perhaps
  // Tally::count; without one, unit_result would answer +0 with no flags.
  add,
  sub,
  mul,
  div,
  sqrt,
  scale,
  from_scaled,
  to_float_nearest,
  to_float_toward_zero,
  to_double_nearest,
  to_double_toward_zero,
  from_float,
  from_double,
  from_uint64,
  less,
};

// The names serve twice: in failure messages, and as sweep names from which the keys of the
// recorded test properties are built. Two operations swept in the same test must therefore have
// different names.
const char* op_name(Op op) {
  switch (op) {
    case Op::add: return "add";
    case Op::sub: return "sub";
    case Op::mul: return "mul";
    case Op::div: return "div";
    case Op::sqrt: return "sqrt";
    case Op::scale: return "scale";
    case Op::from_scaled: return "from_scaled";
    case Op::to_float_nearest: return "to_float(nearest)";
    case Op::to_float_toward_zero: return "to_float(toward_zero)";
    case Op::to_double_nearest: return "to_double(nearest)";
    case Op::to_double_toward_zero: return "to_double(toward_zero)";
    case Op::from_float: return "from_float";
    case Op::from_double: return "from_double";
    case Op::from_uint64: return "from_uint64";
    case Op::less: return "less";
  }
  // The switch has no default, so a compiler that checks enumerations can point at a missing name.
  // This return is reached only by a value outside the listed enumerators.
  return "?";
}

// Which fields count depends on op: a and b for arithmetic and less, a alone for sqrt and the
// narrowings, a and exponent for scale, raw and exponent for from_scaled, raw for the loads. The
// helpers below fill the aggregate by position, so reordering the fields means changing them and
// the brace lists of the random case builders.
struct Case {
  const char* rule;
  Op op;
  Extended a;
  Extended b;
  std::uint64_t raw = 0;  // from_scaled's significand; the float, double or integer bits of from_*
  int exponent = 0;       // of scale and from_scaled
};

Case binary(const char* rule, Op op, Extended a, Extended b) { return {rule, op, a, b}; }
Case unary(const char* rule, Op op, Extended a) { return {rule, op, a, {}}; }
Case scale(const char* rule, Extended a, int exponent) { return {rule, Op::scale, a, {}, 0, exponent}; }
// The significand counts as an integer here, not as a fraction with a leading 1: the value is
// significand * 2^exponent. So (1, -16445) is the smallest denormal and (all ones, 16320) the
// largest finite value.
Case from_scaled(const char* rule, std::uint64_t significand, int exponent) {
  return {rule, Op::from_scaled, {}, {}, significand, exponent};
}
// For from_float only the low 32 bits of raw are used; from_double reads all 64 as an encoding,
// and from_uint64 takes them as the number itself.
Case load(const char* rule, Op op, std::uint64_t raw) { return {rule, op, {}, {}, raw}; }

// The result's bits (an extended value; a float's, a double's or a comparison's in the low
// significand bits) and the compared flags; conversions from float, double and integers and the
// comparisons report no flags, so theirs stay 0.
struct Result {
  // For the narrowings and less this is a carrier for raw bits made by low_bits, not a number.
  // Both sides must use the same carrier for the comparison to mean anything.
  Extended value;
  Exceptions flags = 0;
  // The flags take part in the equality, so a result with the right bits and a wrong or missing
  // flag counts as a mismatch.
  friend bool operator==(const Result&, const Result&) = default;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.rule; }

// Leading zeros are not printed: 1 appears as 3FFF:8000000000000000, -1 as BFFF:8000000000000000
// and the smallest denormal as 0:1.
std::string hex(Extended value) {
  std::ostringstream out;
  out << std::hex << std::uppercase << value.sign_exponent << ':' << value.significand;
  return out.str();
}

std::string describe(const Case& c) {
  std::ostringstream out;
  out << op_name(c.op) << '(';
  switch (c.op) {
    case Op::scale: out << hex(c.a) << ", " << c.exponent; break;
    case Op::from_scaled:
      // The hex mode stays in force on the stream, so std::dec must come before the exponent.
      // Otherwise -16446 would print as its two's complement, FFFFBFC2.
      out << "0x" << std::hex << std::uppercase << c.raw << std::dec << ", " << c.exponent;
      break;
    case Op::from_float:
    case Op::from_double:
    case Op::from_uint64: out << "0x" << std::hex << std::uppercase << c.raw; break;
    case Op::add:
    case Op::sub:
    case Op::mul:
    case Op::div:
    case Op::less: out << hex(c.a) << ", " << hex(c.b); break;
    default: out << hex(c.a); break;
  }
  out << ')';
  return out.str();
}

// A narrowed result shows its float or double encoding after the colon: float 1 reads 0:3F800000.
// The flags are printed in the software type's numbering, not in that of the status word.
std::string describe(const Result& r) {
  std::ostringstream out;
  out << hex(r.value) << " flags " << std::hex << r.flags;
  return out.str();
}

void PrintTo(const Result& r, std::ostream* os) { *os << describe(r); }

// Narrowed results are compared as bits because a comparison of floats would hide errors: -0
// equals +0 there, and a NaN differs even from itself. Float -0 becomes {0x80000000, 0}, distinct
// from {0, 0}.
Extended low_bits(std::uint64_t value) { return {value, 0}; }

// The unit's store to a float or a double, rounding to nearest or toward zero.
template <typename Narrow, typename Bits>
Result unit_narrowed(long double value, bool toward_zero) {
  // The order below matters. The operand goes into a volatile first, the flags are cleared next,
  // the mode is changed just around the one rounding store, and the flags are read last.
  volatile long double wide = value;
  clear_unit_flags();
  if (toward_zero) set_unit_rounding_toward_zero(true);
  // This conversion is the rounding step under test. The volatile target forces a real store in
  // the narrow format, at the point where the chosen rounding mode is in force.
  volatile Narrow narrow = static_cast<Narrow>(wide);
  // The control word outlives this function, so nearest has to be back before the return;
  // otherwise later additions and products would be rounded toward zero as well. Loading the
  // control word does not change the flags, which are still there to be read afterwards.
  set_unit_rounding_toward_zero(false);
  Exceptions flags = unit_flags();
  return {low_bits(std::bit_cast<Bits>(static_cast<Narrow>(narrow))), flags};
}

// The unit's exact loads of a float, a double or an integer (their flags are not compared).
Result unit_loaded(Op op, std::uint64_t raw) {
  // All three readings of raw are prepared, but just the one that op names is widened. The cast to
  // 32 bits drops whatever lies above a float's encoding.
  volatile float narrow_float = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
  volatile double narrow_double = std::bit_cast<double>(raw);
  volatile std::uint64_t integer = raw;
  volatile long double wide = 0;
  if (op == Op::from_float) wide = narrow_float;
  if (op == Op::from_double) wide = narrow_double;
  // Any 64-bit integer fits the 64-bit significand, so the conversion is exact. A path through
  // double would already lose the last bit of 2^53 + 1.
  if (op == Op::from_uint64) wide = static_cast<long double>(integer);
  return {from_unit(wide), 0};
}

// The unit's own square root and scaling instructions, not the C library's sqrtl and ldexpl,
// which need not use them (mingw-w64's check the operand in software first).
long double unit_sqrt(long double a) {
  // The constraints place the operand on top of the register stack and take the root from the same
  // place, which is where fsqrt reads and writes.
  long double root;
  asm volatile("fsqrt" : "=t"(root) : "0"(a));
  return root;
}

long double unit_scale(long double a, int exponent) {
  // fscale multiplies the top of the stack by two to the power of the next register, after
  // truncating that register to an integer. An int converts exactly, so the truncation changes
  // nothing. The instruction leaves the power on the stack, and as a plain input operand it is the
  // compiler's to remove.
  long double power = exponent;  // exact
  long double scaled;
  asm volatile("fscale" : "=t"(scaled) : "0"(a), "u"(power));
  return scaled;
}

// The unit's answer. The operands are volatile and the result is stored to a volatile before
// the flags are read, so the operation runs on the unit, at run time, between the two reads.
Result unit_result(const Case& c) {
  // Plain variables would let the compiler work out the answer itself at build time or move the
  // operation past the flag instructions, and the test would then no longer compare with the unit.
  volatile long double a = on_unit(c.a);
  volatile long double b = on_unit(c.b);
  volatile std::uint64_t raw = c.raw;
  volatile int exponent = c.exponent;
  volatile long double wide = 0;
  clear_unit_flags();
  switch (c.op) {
    case Op::add: wide = a + b; break;
    case Op::sub: wide = a - b; break;
    case Op::mul: wide = a * b; break;
    case Op::div: wide = a / b; break;
    case Op::sqrt: wide = unit_sqrt(a); break;
    case Op::scale: wide = unit_scale(a, exponent); break;
    // The integer converts exactly and raises nothing, so fscale does the one rounding and sets
    // the only flags. A second rounding here would spoil the cases near a tie.
    case Op::from_scaled: wide = unit_scale(static_cast<long double>(raw), exponent); break;
    case Op::to_float_nearest:
    case Op::to_float_toward_zero:
      // Narrowings leave early because their result is a float's or double's bits and because
      // unit_narrowed clears and reads the flags itself, around its own store.
      return unit_narrowed<float, std::uint32_t>(a, c.op == Op::to_float_toward_zero);
    case Op::to_double_nearest:
    case Op::to_double_toward_zero:
      return unit_narrowed<double, std::uint64_t>(a, c.op == Op::to_double_toward_zero);
    case Op::from_float:
    case Op::from_double:
    case Op::from_uint64: return unit_loaded(c.op, c.raw);
    // A comparison with a NaN gives false and so 0. The unit may raise invalid for it, but
    // x87::less has no way to report flags, so 0 is returned here to match.
    case Op::less: return {low_bits(a < b ? 1 : 0), 0};
  }
  Exceptions flags = unit_flags();
  return {from_unit(wide), flags};
}

Result software_result(const Case& c) {
  Result result;
  // The reference points into the result, so an operation that takes it records its exceptions
  // there directly. The loads and less are not given it and leave the initial 0, which is also
  // what unit_result returns for them.
  Exceptions& raised = result.flags;
  switch (c.op) {
    case Op::add: result.value = x87::add(c.a, c.b, raised); break;
    case Op::sub: result.value = x87::sub(c.a, c.b, raised); break;
    case Op::mul: result.value = x87::mul(c.a, c.b, raised); break;
    case Op::div: result.value = x87::div(c.a, c.b, raised); break;
    case Op::sqrt: result.value = x87::sqrt(c.a, raised); break;
    case Op::scale: result.value = x87::scale(c.a, c.exponent, raised); break;
    case Op::from_scaled: result.value = x87::from_scaled(c.raw, c.exponent, raised); break;
    case Op::to_float_nearest:
    case Op::to_float_toward_zero: {
      auto rounding = c.op == Op::to_float_nearest ? x87::Rounding::nearest : x87::Rounding::toward_zero;
      result.value = low_bits(std::bit_cast<std::uint32_t>(x87::to_float(c.a, rounding, raised)));
      break;
    }
    case Op::to_double_nearest:
    case Op::to_double_toward_zero: {
      auto rounding = c.op == Op::to_double_nearest ? x87::Rounding::nearest : x87::Rounding::toward_zero;
      result.value = low_bits(std::bit_cast<std::uint64_t>(x87::to_double(c.a, rounding, raised)));
      break;
    }
    case Op::from_float:
      result.value = x87::from_float(std::bit_cast<float>(static_cast<std::uint32_t>(c.raw)));
      break;
    case Op::from_double: result.value = x87::from_double(std::bit_cast<double>(c.raw)); break;
    case Op::from_uint64: result.value = x87::from_uint64(c.raw); break;
    case Op::less: result.value = low_bits(x87::less(c.a, c.b) ? 1 : 0); break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// The reference itself: the unit computes at 64 bits and its flags are seen

TEST(ExtendedHardwareUnit, ComputesAt64BitsAndShowsItsFlags) {
  // Near 1 the last bit of a 64-bit significand is worth 2^-63. Adding it must give a new value;
  // with the precision control at 53 bits the sum would fall back to 1. Adding 2^-64, half a last
  // bit, is a tie that goes to the even neighbour, 1. If this test fails, the results of the
  // comparisons below say little about the software.
  volatile long double one = 1;
  volatile long double last_bit = 0x1p-63L;
  volatile long double half_bit = 0x1p-64L;
  EXPECT_NE(one + last_bit, one) << "the unit rounds short of 64 bits (precision control)";
  EXPECT_EQ(one + half_bit, one);
  // Each of the three compared flags is provoked by itself, which shows that the masks in
  // unit_flags pick the right bits. The exact sum 1 + 2 comes last on purpose: it must read 0
  // straight after a case that raised invalid.
  EXPECT_EQ(unit_result(binary("", Op::div, ext(1), ext(0))).flags, x87::kZeroDivide);
  EXPECT_EQ(unit_result(binary("", Op::mul, ext(LDBL_MAX), ext(2))).flags, x87::kOverflow);
  EXPECT_EQ(unit_result(binary("", Op::sub, x87::infinity(), x87::infinity())).flags, x87::kInvalid);
  EXPECT_EQ(unit_result(binary("", Op::add, ext(1), ext(2))).flags, 0u) << "flags left from the case before";
}

// ---------------------------------------------------------------------------------------------
// Edge operands: one table per rule, the software's bits and flags against the unit's

class ExtendedHardwareEdge : public testing::TestWithParam<Case> {};

// One body serves all the tables; what is tested lies wholly in the parameter. On a mismatch both
// results are printed through PrintTo, followed by the operation and its operands in hex, which is
// enough to rebuild the case.
TEST_P(ExtendedHardwareEdge, SoftwareGivesTheUnitsBitsAndFlags) {
  const Case& c = GetParam();
  EXPECT_EQ(software_result(c), unit_result(c)) << describe(c);
}

// The rule becomes part of the test's name, so within one table it must be unique, not empty, and
// made of letters, digits and underscores only. GoogleTest refuses anything else when it registers
// the tests.
std::string rule_name(const testing::TestParamInfo<Case>& info) { return info.param.rule; }

// ext is not constexpr, so these constants may be set at run time during start-up, in the order
// they stand in the file. The tables that use them are built in the same pass and must stay below
// them.
const Extended kOne = ext(1);
const Extended kInf = x87::infinity();
const Extended kNegInf = x87::infinity(true);
const Extended kZero = x87::zero();
const Extended kNegZero = x87::zero(true);
const Extended kLargest = x87::largest();
// The smallest normal is 2^-16382. One unit of a denormal is 2^-16382 / 2^63 = 2^-16445, and the
// largest denormal, 2^63 - 1 such units, lies exactly one unit below the smallest normal.
const Extended kMinNormal = bits(1, kIntegerBit);
const Extended kMinDenormal = bits(0, 1);
const Extended kMaxDenormal = bits(0, kIntegerBit - 1);
const Extended kJustBelowOne = bits(0x3FFE, ~std::uint64_t{0});  // 1 - 2^-64
// Quiet and signalling NaNs with payloads, of both signs.
const Extended kQuiet = bits(0x7FFF, 0xC000'0000'DEAD'0000);
// Its significand is smaller than that of kQuiet. Adding the two in both orders therefore shows
// whether a NaN is chosen by significand or by its position.
const Extended kNegQuiet = bits(0xFFFF, 0xC000'0000'0000'1234);
// It differs from kQuiet in the sign alone, for the case where the significands cannot decide
// which NaN is returned.
const Extended kNegQuietSamePayload = bits(0xFFFF, 0xC000'0000'DEAD'0000);
// Bit 62 clear makes a NaN signalling. The lowest bit has to be set here: with an empty payload
// the same fields would encode infinity.
const Extended kSignalling = bits(0x7FFF, 0x8000'0000'0000'0001);
const Extended kNegSignalling = bits(0xFFFF, 0xA5A5'A5A5'A5A5'A5A5);
const Extended kBigSignalling = bits(0x7FFF, 0xBFFF'FFFF'FFFF'FFFF);  // below every quiet NaN

Extended neg(Extended value) { return x87::negate(value); }
Extended denormal_units(std::uint64_t units) { return bits(0, units); }  // units * 2^-16445

const Case kSignedZeroCases[] = {
    binary("PositivePlusPositive", Op::add, kZero, kZero),
    binary("NegativePlusNegativeIsNegative", Op::add, kNegZero, kNegZero),
    binary("PositivePlusNegative", Op::add, kZero, kNegZero),
    binary("NegativePlusPositive", Op::add, kNegZero, kZero),
    binary("NegativeMinusPositiveIsNegative", Op::sub, kNegZero, kZero),
    binary("NegativeMinusNegative", Op::sub, kNegZero, kNegZero),
    binary("PositiveMinusNegative", Op::sub, kZero, kNegZero),
    binary("ExactCancellationIsPositive", Op::add, ext(-1.5L), ext(1.5L)),
    binary("NegativeMinusItselfIsPositive", Op::sub, ext(-3), ext(-3)),
    binary("DenormalMinusItselfIsPositive", Op::sub, neg(kMaxDenormal), neg(kMaxDenormal)),
    binary("NegativeZeroPlusNumber", Op::add, kNegZero, ext(-7)),
    binary("NegativeZeroTimesPositive", Op::mul, kNegZero, ext(3)),
    binary("NegativeTimesPositiveZero", Op::mul, ext(-5), kZero),
    binary("NegativeZeroTimesNegativeZero", Op::mul, kNegZero, kNegZero),
    binary("NegativeZeroOverPositive", Op::div, kNegZero, ext(7)),
    binary("ZeroOverNegativeInfinity", Op::div, kZero, kNegInf),
    binary("NegativeOverInfinity", Op::div, ext(-1), kInf),
    binary("TinyProductUnderflowsToNegativeZero", Op::mul, neg(kMinDenormal), kMinDenormal),
    binary("TinyQuotientUnderflowsToNegativeZero", Op::div, kMinDenormal, neg(kLargest)),
    unary("SqrtOfNegativeZero", Op::sqrt, kNegZero),
    unary("SqrtOfPositiveZero", Op::sqrt, kZero),
    scale("ScaleOfNegativeZero", kNegZero, 100),
    scale("ScaleUnderflowsToNegativeZero", ext(-1), -20000),
    from_scaled("ScaledZeroSignificand", 0, 5000),
    unary("NegativeZeroToFloat", Op::to_float_nearest, kNegZero),
    unary("NegativeZeroToDoubleTowardZero", Op::to_double_toward_zero, kNegZero),
    unary("NegativeTinyToFloatIsNegativeZero", Op::to_float_nearest, neg(kMinNormal)),
    unary("NegativeTinyToDoubleTowardZero", Op::to_double_toward_zero, ext(-0x1.8p-1075L)),
    load("NegativeZeroFromFloat", Op::from_float, 0x8000'0000),
    load("NegativeZeroFromDouble", Op::from_double, 0x8000'0000'0000'0000),
    load("ZeroFromInteger", Op::from_uint64, 0),
    binary("NegativeZeroIsNotLess", Op::less, kNegZero, kZero),
    binary("PositiveZeroIsNotLess", Op::less, kZero, kNegZero),
};
// The instance name comes first in the full test name, ahead of the suite's. It has to begin with
// ExtendedHardware for the filter given at the top of the file to select these cases.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareSignedZeros, ExtendedHardwareEdge,
                         testing::ValuesIn(kSignedZeroCases), rule_name);

// Float and double subnormals, in and out.
const Case kSubnormalInputCases[] = {
    load("SmallestFloatSubnormal", Op::from_float, 0x0000'0001),
    load("LargestNegativeFloatSubnormal", Op::from_float, 0x807F'FFFF),
    load("MidFloatSubnormal", Op::from_float, 0x0040'0000),
    load("SmallestDoubleSubnormal", Op::from_double, 0x1),
    load("LargestNegativeDoubleSubnormal", Op::from_double, 0x800F'FFFF'FFFF'FFFF),
    load("MidDoubleSubnormal", Op::from_double, 0x0008'0000'0000'0000),
    binary("FloatSubnormalsAdd", Op::add, ext(0x1p-149L), ext(0x1.fffffcp-127L)),
    binary("FloatSubnormalScaledUp", Op::mul, ext(0x1p-149L), ext(0x1p100L)),
    binary("DoubleSubnormalOverFloatSubnormal", Op::div, ext(0x0.0000000000001p-1022L), ext(0x1p-149L)),
    unary("SmallestFloatSubnormalBack", Op::to_float_nearest, ext(0x1p-149L)),
    unary("HalfTheSmallestFloatSubnormalTiesToZero", Op::to_float_nearest, ext(0x1p-150L)),
    unary("JustOverHalfTheSmallestFloatSubnormal", Op::to_float_nearest, ext(0x1.0000000000000002p-150L)),
    unary("FloatSubnormalTieToEvenUp", Op::to_float_nearest, ext(0x1.8p-149L)),
    unary("FloatSubnormalTieToEvenDown", Op::to_float_nearest, ext(0x1.4p-148L)),
    unary("FloatSubnormalTowardZero", Op::to_float_toward_zero, ext(0x1.fffffffep-149L)),
    unary("JustBelowFloatMinRoundsUpToIt", Op::to_float_nearest, ext(0x1.fffffffp-127L)),
    unary("JustBelowFloatMinTowardZero", Op::to_float_toward_zero, ext(0x1.fffffffp-127L)),
    unary("NegativeFloatSubnormalRounding", Op::to_float_nearest, ext(-0x1.234567890abcdefp-140L)),
    unary("SmallestDoubleSubnormalBack", Op::to_double_nearest, ext(0x1p-1074L)),
    unary("HalfTheSmallestDoubleSubnormalTiesToZero", Op::to_double_nearest, ext(0x1p-1075L)),
    unary("DoubleSubnormalTieToEvenUp", Op::to_double_nearest, ext(0x1.8p-1074L)),
    unary("DoubleSubnormalTieToEvenDown", Op::to_double_nearest, ext(0x1.4p-1073L)),
    unary("JustBelowDoubleMinRoundsUpToIt", Op::to_double_nearest, ext(0x1.ffffffffffffffp-1023L)),
    unary("JustBelowDoubleMinTowardZero", Op::to_double_toward_zero, ext(0x1.ffffffffffffffp-1023L)),
    unary("NegativeDoubleSubnormalRounding", Op::to_double_nearest, ext(-0x1.234567890abcdefp-1060L)),
    unary("ExtendedDenormalToFloatIsZero", Op::to_float_nearest, kMaxDenormal),
    unary("ExtendedDenormalToDoubleTowardZero", Op::to_double_toward_zero, kMaxDenormal),
};
// The ties are easiest to follow in units of the smallest subnormal. For a float, 0x1.8p-149 is
// 1.5 units and goes up to 2, while 0x1.4p-148 is 2.5 units and goes down to 2. Half a unit,
// 0x1p-150, ties to zero, and one last bit more makes it round to 1.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareSubnormalFloatsAndDoubles, ExtendedHardwareEdge,
                         testing::ValuesIn(kSubnormalInputCases), rule_name);

// Extended denormals as operands and results, and the step to the smallest normal.
const Case kDenormalCases[] = {
    binary("SmallestDenormalsAdd", Op::add, kMinDenormal, kMinDenormal),
    binary("DenormalSumCarriesIntoTheSmallestNormal", Op::add, kMaxDenormal, kMinDenormal),
    binary("SmallestNormalMinusSmallestDenormal", Op::sub, kMinNormal, kMinDenormal),
    binary("SmallestNormalMinusItsNeighbour", Op::sub, bits(1, kIntegerBit + 1), kMinNormal),
    binary("NegativeDenormalPlusNormal", Op::add, neg(kMaxDenormal), ext(0x1p-16380L)),
    binary("ExactDenormalProduct", Op::mul, ext(0x1p-8222L), ext(0x1p-8222L)),
    binary("DenormalProductTieToEvenUp", Op::mul, ext(0x1.8p-8222L), ext(0x1p-8223L)),
    binary("DenormalProductTieToEvenDown", Op::mul, ext(0x1.4p-8221L), ext(0x1p-8223L)),
    binary("HalfTheSmallestDenormalTiesToZero", Op::mul, kMinDenormal, ext(0.5L)),
    binary("JustOverHalfTheSmallestDenormalRoundsUp", Op::mul, kMinDenormal, ext(0x1.0000000000000002p-1L)),
    binary("SmallestNormalTimesJustBelowOneTiesUpToIt", Op::mul, kMinNormal, kJustBelowOne),
    binary("SmallestNormalHalved", Op::mul, kMinNormal, ext(0.5L)),
    binary("DenormalOperandNormalProduct", Op::mul, kMaxDenormal, ext(0x1p64L)),
    binary("DenormalTimesDenormal", Op::mul, kMaxDenormal, kMaxDenormal),
    binary("DenormalRoundedProduct", Op::mul, ext(0x1.23456789abcdef02p-16000L),
           ext(0x1.fedcba9876543212p-420L)),
    binary("DenormalQuotientExact", Op::div, kMinNormal, ext(2)),
    binary("DenormalQuotientTieToEvenUp", Op::div, denormal_units(3), ext(2)),
    binary("DenormalQuotientTieToEvenDown", Op::div, denormal_units(5), ext(2)),
    binary("DenormalQuotientRounded", Op::div, kMinNormal, ext(3)),
    binary("DenormalOverDenormal", Op::div, kMinDenormal, kMaxDenormal),
    binary("NormalOverDenormal", Op::div, ext(0x1p-16300L), denormal_units(3)),
    unary("SqrtOfTheSmallestDenormal", Op::sqrt, kMinDenormal),
    unary("SqrtOfTheLargestDenormal", Op::sqrt, kMaxDenormal),
    unary("SqrtOfTheSmallestNormal", Op::sqrt, kMinNormal),
    // A pseudo-denormal (exponent 0, integer bit set) has the smallest normal's value: an exact
    // sum with zero gives it in its normal encoding.
    binary("PseudoDenormalPlusZeroIsNormalised", Op::add, bits(0, kIntegerBit | 5), ext(0.0L)),
    binary("ZeroMinusPseudoDenormalIsNormalised", Op::sub, ext(-0.0L), bits(0, kIntegerBit)),
    binary("PseudoDenormalTimesOne", Op::mul, bits(0, kIntegerBit | 3), ext(1.0L)),
    scale("SmallestNormalScaledToADenormal", kMinNormal, -1),
    scale("SmallestNormalScaledToHalfTheSmallestDenormal", kMinNormal, -64),
    scale("ScaledDenormalRoundsUp", ext(0x1.8p-16382L), -64),
    scale("LargestDenormalScaledUp", kMaxDenormal, 1),
    scale("DenormalScaledFarDown", kMaxDenormal, -70),
    from_scaled("SmallestDenormalFromItsUnit", 1, -16445),
    from_scaled("HalfTheSmallestDenormalFromItsUnitTiesToZero", 1, -16446),
    from_scaled("DenormalFromItsUnitsTiesToEvenUp", 3, -16446),
    from_scaled("AllOnesTiesUpToTheSmallestNormal", ~std::uint64_t{0}, -16446),
    from_scaled("DenormalFromWideSignificand", 0x8000'0000'0000'0001, -16446 - 63),
};
// In units of 2^-16445, 3 / 2 = 1.5 becomes 2 and 5 / 2 = 2.5 becomes 2. All ones with exponent
// -16446 is 2^63 - 1/2 units, a tie that goes up to 2^63 units; that is the smallest normal, so
// rounding must carry into exponent field 1.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareDenormals, ExtendedHardwareEdge, testing::ValuesIn(kDenormalCases),
                         rule_name);

// The largest finite value, results that round to an overflow and those just below it.
const Case kOverflowCases[] = {
    binary("LargestPlusLargest", Op::add, kLargest, kLargest),
    binary("LargestPlusHalfAnUlpTiesToOverflow", Op::add, kLargest, ext(0x1p16319L)),
    binary("LargestPlusQuarterUlpStays", Op::add, kLargest, ext(0x1p16318L)),
    binary("LargestPlusJustBelowHalfAnUlpStays", Op::add, kLargest, ext(0x1.fffffffffffffffep16318L)),
    binary("NegativeLargestMinusLargest", Op::sub, neg(kLargest), kLargest),
    binary("LargestTimesOne", Op::mul, kLargest, kOne),
    binary("LargestTimesJustOverOne", Op::mul, kLargest, ext(0x1.0000000000000002p0L)),
    binary("LargestPowerOfTwoExactly", Op::mul, ext(0x1p8192L), ext(0x1p8191L)),
    binary("PowerOfTwoProductOverflows", Op::mul, ext(0x1p8192L), ext(0x1p8192L)),
    binary("NegativeLargestTimesTwo", Op::mul, neg(kLargest), ext(2)),
    binary("LargestTimesDenormalStaysFinite", Op::mul, kLargest, kMaxDenormal),
    binary("LargestOverHalf", Op::div, kLargest, ext(0.5L)),
    binary("OneOverTheSmallestDenormal", Op::div, kOne, kMinDenormal),
    binary("LargestOverJustBelowOneRoundsToOverflow", Op::div, kLargest, kJustBelowOne),
    binary("PowerOfTwoOverJustBelowOne", Op::div, ext(0x1p16383L), kJustBelowOne),
    binary("DenormalOverLargestIsTiny", Op::div, kMaxDenormal, kLargest),
    unary("SqrtOfTheLargest", Op::sqrt, kLargest),
    scale("LargestScaledUp", kLargest, 1),
    scale("OneToTheTopPowerOfTwo", kOne, 16383),
    scale("OneScaledPastTheTop", kOne, 16384),
    scale("SmallestDenormalToTheTop", kMinDenormal, 16445 + 16383),
    scale("NegativeScaledByIntMax", ext(-1), INT_MAX),
    scale("ScaledByIntMin", kLargest, INT_MIN),
    from_scaled("LargestFromAllOnes", ~std::uint64_t{0}, 16320),
    from_scaled("AllOnesPastTheTop", ~std::uint64_t{0}, 16321),
    from_scaled("OneScaledByIntMax", 1, INT_MAX),
    from_scaled("OneScaledByIntMin", 1, INT_MIN),
    from_scaled("SmallSignificandNearIntMaxOverflows", 0xC, INT_MAX - 1),
    from_scaled("WideSignificandByIntMaxOverflows", 0x6B9C'DA9E'A600'0000, INT_MAX),
    from_scaled("SmallSignificandByIntMinIsZero", 0xFE13, INT_MIN),
    unary("FloatMaxExactly", Op::to_float_nearest, ext(FLT_MAX)),
    unary("FloatMaxPlusHalfAnUlpTiesToOverflow", Op::to_float_nearest, ext(0x1.ffffffp127L)),
    unary("FloatMaxPlusJustBelowHalfAnUlp", Op::to_float_nearest, ext(0x1.fffffefffffffffep127L)),
    unary("FloatMaxPlusHalfAnUlpTowardZero", Op::to_float_toward_zero, ext(0x1.ffffffp127L)),
    unary("TwoTo128TowardZero", Op::to_float_toward_zero, ext(0x1p128L)),
    unary("NegativeLargestToFloat", Op::to_float_nearest, neg(kLargest)),
    unary("NegativeLargestToFloatTowardZero", Op::to_float_toward_zero, neg(kLargest)),
    unary("DoubleMaxPlusHalfAnUlpTiesToOverflow", Op::to_double_nearest, ext(0x1.fffffffffffff8p1023L)),
    unary("DoubleMaxPlusJustBelowHalfAnUlp", Op::to_double_nearest, ext(0x1.fffffffffffff7fep1023L)),
    unary("TwoTo1024TowardZero", Op::to_double_toward_zero, ext(0x1p1024L)),
    unary("LargestToDouble", Op::to_double_nearest, kLargest),
    unary("NegativeLargestToDoubleTowardZero", Op::to_double_toward_zero, neg(kLargest)),
};
// The largest value is (2^64 - 1) * 2^16320, so half its last place is 2^16319. Adding that is a
// tie whose even side is 2^16384, hence overflow; 2^16318 leaves the value as it was. The cases
// near INT_MAX catch exponent sums that wrap: 0xC * 2^(INT_MAX - 1) has the exponent INT_MAX + 2,
// which no int holds.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareNearOverflow, ExtendedHardwareEdge,
                         testing::ValuesIn(kOverflowCases), rule_name);

// Exact values halfway between two neighbours at the 64th bit (or the 24th and 53rd).
const Case kTieCases[] = {
    binary("SumTiesDownToEven", Op::add, kOne, ext(0x1p-64L)),
    binary("SumTiesUpToEven", Op::add, ext(0x1.0000000000000002p0L), ext(0x1p-64L)),
    binary("NegativeSumTiesUpToEven", Op::add, ext(-0x1.0000000000000002p0L), ext(-0x1p-64L)),
    binary("SumTieCarriesOutOfTheSignificand", Op::add, ext(18446744073709551615.0L), ext(0.5L)),
    binary("DifferenceTiesToEven", Op::sub, kOne, ext(0x1p-65L)),
    binary("DifferenceJustPastTheTie", Op::sub, kOne, ext(0x1.0000000000000002p-65L)),
    binary("DifferenceStickyBitsRoundBack", Op::sub, kOne, ext(0x1p-70L)),
    binary("DifferenceStickyBitsRoundOn", Op::sub, kOne, ext(0x1.04p-64L)),
    binary("ProductTiesDownToEven", Op::mul, ext(0x1.00000001p0L), ext(0x1.00000001p0L)),
    binary("ProductTiesUpToEven", Op::mul, ext(0x1.00000001p0L), ext(0x1.00000003p0L)),
    binary("IntegerProductTies", Op::mul, ext(4294967297.0L), ext(4294967297.0L)),
    binary("IntegerProductJustBelowTheTie", Op::mul, ext(4294967297.0L), ext(4294967295.0L)),
    binary("AllOnesSquared", Op::mul, kJustBelowOne, kJustBelowOne),
    binary("ThirdTimesThree", Op::mul, ext(1.0L / 3), ext(3)),
    binary("OneThird", Op::div, kOne, ext(3)),
    binary("QuotientJustBelowOne", Op::div, kJustBelowOne, ext(0x1.0000000000000002p0L)),
    unary("SqrtOfTwo", Op::sqrt, ext(2)),
    unary("SqrtOfAPerfectSquare", Op::sqrt, ext(18446744065119617025.0L)),  // (2^32 - 1)^2
    unary("SqrtJustBelowFour", Op::sqrt, ext(0x1.fffffffffffffffep1L)),
    unary("FloatTiesDownToEven", Op::to_float_nearest, ext(0x1.000001p0L)),
    unary("FloatTiesUpToEven", Op::to_float_nearest, ext(0x1.000003p0L)),
    unary("FloatJustPastTheTie", Op::to_float_nearest, ext(0x1.0000010000000002p0L)),
    unary("NegativeFloatTieTowardZero", Op::to_float_toward_zero, ext(-0x1.000003p0L)),
    unary("DoubleTiesDownToEven", Op::to_double_nearest, ext(0x1.00000000000008p0L)),
    unary("DoubleTiesUpToEven", Op::to_double_nearest, ext(0x1.00000000000018p0L)),
    unary("DoubleJustBelowTheTie", Op::to_double_nearest, ext(0x1.00000000000007fep0L)),
    unary("AllOnesToDoubleCarries", Op::to_double_nearest, ext(18446744073709551615.0L)),
    unary("AllOnesToFloatTowardZero", Op::to_float_toward_zero, ext(18446744073709551615.0L)),
};
// Take 0x1.00000001 = 1 + 2^-32. Its square is 1 + 2^-31 + 2^-64, half a last place above an even
// value, so it rounds down. Times 1 + 3 * 2^-32 it is 1 + 2^-30 + 3 * 2^-64, one and a half last
// places up, so it rounds up to two. A lost sticky bit shows in the neighbours that miss a tie by
// little.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareTies, ExtendedHardwareEdge, testing::ValuesIn(kTieCases), rule_name);

// Differences of close values that cancel most or all of the significand.
const Case kCancellationCases[] = {
    binary("LastBitsLeft", Op::sub, ext(0x1.0000000000000002p0L), kOne),
    binary("AcrossAnExponentStep", Op::sub, kOne, kJustBelowOne),
    binary("AddedNegativeAcrossAnExponentStep", Op::add, neg(kJustBelowOne), kOne),
    binary("TwoMinusItsLowerNeighbour", Op::sub, ext(2), ext(0x1.fffffffffffffffep0L)),
    binary("NearlyEqualWithGuardBit", Op::sub, ext(0x1.0000000000000002p1L), ext(0x1.fffffffffffffffep0L)),
    binary("AtTheTopOfTheRange", Op::add, ext(0x1.8p16383L), ext(-0x1p16383L)),
    binary("LargestMinusItsNeighbour", Op::sub, kLargest, bits(0x7FFE, ~std::uint64_t{0} - 1)),
    binary("ToTheSmallestDenormal", Op::sub, bits(1, kIntegerBit + 1), kMinNormal),
    binary("NormalsToADenormal", Op::sub, ext(0x1.0000000000000002p-16381L), ext(0x1p-16381L)),
    binary("IntegersToOne", Op::sub, ext(18446744073709551615.0L), ext(18446744073709551614.0L)),
    binary("RandomLowBits", Op::sub, ext(0x1.23456789abcdef02p40L), ext(0x1.23456789abcdef00p40L)),
};
// The two magnitudes in each pair lie within a factor of two, so the exact difference is
// representable and nothing is rounded. Any wrong bit therefore comes from the alignment or the
// renormalising shift. The largest value less its neighbour, for example, must be exactly 2^16320.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareCancellation, ExtendedHardwareEdge,
                         testing::ValuesIn(kCancellationCases), rule_name);

// NaN operands of both signs with payloads, quiet and signalling, one or two of them.
const Case kNanCases[] = {
    binary("QuietNanPlusNumber", Op::add, kQuiet, kOne),
    binary("NumberPlusNegativeQuietNan", Op::add, kOne, kNegQuiet),
    binary("SubtractionKeepsTheNansSign", Op::sub, kOne, kNegQuiet),
    binary("SubtractionKeepsThePositiveNansSign", Op::sub, ext(5), kQuiet),
    binary("NanTimesZero", Op::mul, kNegQuiet, kZero),
    binary("InfinityTimesNan", Op::mul, kInf, kQuiet),
    binary("NanPlusInfinity", Op::add, kNegQuiet, kNegInf),
    binary("NanOverZeroIsNoZeroDivide", Op::div, kNegQuiet, kZero),
    binary("ZeroOverNan", Op::div, kZero, kQuiet),
    binary("DefaultNanPassesThrough", Op::add, x87::default_nan(), kOne),
    binary("SignallingNanIsQuietedAndInvalid", Op::add, kSignalling, kOne),
    binary("NegativeSignallingSubtrahend", Op::sub, kOne, kNegSignalling),
    binary("SignallingNanTimesZero", Op::mul, kZero, kBigSignalling),
    binary("SignallingNanOverZero", Op::div, kNegSignalling, kZero),
    binary("LargerSignificandWinsFirst", Op::add, kQuiet, kNegQuiet),
    binary("LargerSignificandWinsSecond", Op::add, kNegQuiet, kQuiet),
    binary("EqualSignificandsPositiveFirst", Op::add, kQuiet, kNegQuietSamePayload),
    binary("EqualSignificandsPositiveSecond", Op::add, kNegQuietSamePayload, kQuiet),
    binary("EqualSignificandsSubtraction", Op::sub, kNegQuietSamePayload, kQuiet),
    binary("EqualSignificandsProduct", Op::mul, kNegQuietSamePayload, kQuiet),
    binary("EqualSignificandsQuotient", Op::div, kQuiet, kNegQuietSamePayload),
    binary("QuietBeatsALargerSignallingPayload", Op::add, kBigSignalling,
           bits(0x7FFF, 0xC000'0000'0000'0000)),
    binary("SignallingAndQuietReversed", Op::mul, bits(0xFFFF, 0xC000'0000'0000'0001), kNegSignalling),
    binary("TwoSignallingNans", Op::div, kSignalling, kNegSignalling),
    binary("TwoSignallingNansReversed", Op::sub, kNegSignalling, kSignalling),
    binary("SignallingNanWithEqualQuietPayload", Op::add, bits(0x7FFF, 0x8000'0000'DEAD'0000),
           bits(0xFFFF, 0xC000'0000'DEAD'0000)),
    binary("DefaultNanAndItsPositiveTwin", Op::mul, x87::default_nan(), bits(0x7FFF, 0xC000'0000'0000'0000)),
    unary("SqrtOfNegativeQuietNan", Op::sqrt, kNegQuiet),
    unary("SqrtOfSignallingNan", Op::sqrt, kNegSignalling),
    scale("ScaleOfQuietNan", kNegQuiet, 100000),
    scale("ScaleOfSignallingNan", kSignalling, 3),
    unary("QuietNanToFloatKeepsTheTopPayload", Op::to_float_nearest, bits(0xFFFF, 0xC123'4567'89AB'CDEF)),
    unary("SignallingNanToFloat", Op::to_float_nearest, kSignalling),
    unary("SignallingNanToFloatTowardZero", Op::to_float_toward_zero, kNegSignalling),
    unary("QuietNanToDouble", Op::to_double_nearest, bits(0x7FFF, 0xC123'4567'89AB'CDEF)),
    unary("SignallingNanToDouble", Op::to_double_toward_zero, kBigSignalling),
    unary("NegativeSignallingNanToDouble", Op::to_double_nearest, bits(0xFFFF, 0x8000'0000'0000'0847)),
    load("FloatSignallingNan", Op::from_float, 0x7F80'0001),
    load("FloatNegativeQuietNanWithPayload", Op::from_float, 0xFFC1'2345),
    load("DoubleSignallingNan", Op::from_double, 0x7FF0'0000'0000'0001),
    load("DoubleNegativeQuietNan", Op::from_double, 0xFFF8'0000'0000'0000),
    load("DoubleNanWithFullPayload", Op::from_double, 0x7FFF'FFFF'FFFF'FFFF),
    binary("NanIsNotLess", Op::less, kQuiet, kOne),
    binary("NothingIsLessThanNan", Op::less, kNegInf, kNegQuiet),
};
// A signalling NaN is made quiet by setting bit 62: 7FFF:8000000000000001 becomes
// 7FFF:C000000000000001, with invalid raised. Narrowing keeps the top of the payload:
// FFFF:C123456789ABCDEF has the leading 24 bits C12345 and so gives the float FFC12345.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareNans, ExtendedHardwareEdge, testing::ValuesIn(kNanCases), rule_name);

// Arithmetic on an infinity that has a defined limit is exact, so these cases must raise no flag,
// division by zero included. Toward zero an infinity also stays infinite, whereas a finite value
// beyond the range narrows to the largest finite one.
const Case kInfinityCases[] = {
    binary("InfinityPlusInfinity", Op::add, kInf, kInf),
    binary("NegativeInfinitiesAdd", Op::add, kNegInf, kNegInf),
    binary("InfinityPlusNegativeLargest", Op::add, kInf, neg(kLargest)),
    binary("NegativeInfinityMinusInfinity", Op::sub, kNegInf, kInf),
    binary("NumberMinusInfinity", Op::sub, ext(3), kInf),
    binary("InfinityTimesNegative", Op::mul, kInf, ext(-2)),
    binary("NegativeInfinitySquared", Op::mul, kNegInf, kNegInf),
    binary("InfinityTimesDenormal", Op::mul, kInf, kMinDenormal),
    binary("InfinityOverZeroIsNoZeroDivide", Op::div, kInf, kZero),
    binary("InfinityOverNegativeDenormal", Op::div, kInf, neg(kMinDenormal)),
    binary("NumberOverInfinity", Op::div, ext(-1), kNegInf),
    unary("SqrtOfInfinity", Op::sqrt, kInf),
    scale("InfinityScaledDown", kNegInf, -100000),
    unary("InfinityToFloat", Op::to_float_nearest, kInf),
    unary("InfinityToFloatTowardZero", Op::to_float_toward_zero, kNegInf),
    unary("InfinityToDoubleTowardZero", Op::to_double_toward_zero, kInf),
    load("FloatInfinity", Op::from_float, 0xFF80'0000),
    load("DoubleInfinity", Op::from_double, 0x7FF0'0000'0000'0000),
    binary("NegativeInfinityIsLessThanTheLowest", Op::less, kNegInf, neg(kLargest)),
    binary("InfinityIsNotLessThanItself", Op::less, kInf, kInf),
};
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareInfinities, ExtendedHardwareEdge, testing::ValuesIn(kInfinityCases),
                         rule_name);

// Operations without a meaningful result: the unit answers with its default NaN, which has the
// sign bit set, and raises invalid alone. The square root of -0 is not among them, since it is -0.
const Case kInvalidCases[] = {
    binary("InfinityPlusNegativeInfinity", Op::add, kInf, kNegInf),
    binary("InfinityMinusInfinity", Op::sub, kInf, kInf),
    binary("NegativeInfinityMinusNegativeInfinity", Op::sub, kNegInf, kNegInf),
    binary("ZeroTimesInfinity", Op::mul, kZero, kInf),
    binary("NegativeInfinityTimesNegativeZero", Op::mul, kNegInf, kNegZero),
    binary("ZeroOverZero", Op::div, kZero, kZero),
    binary("NegativeZeroOverZero", Op::div, kNegZero, kZero),
    binary("InfinityOverInfinity", Op::div, kInf, kNegInf),
    unary("SqrtOfMinusOne", Op::sqrt, ext(-1)),
    unary("SqrtOfANegativeDenormal", Op::sqrt, neg(kMinDenormal)),
    unary("SqrtOfTheLowest", Op::sqrt, neg(kLargest)),
    unary("SqrtOfNegativeInfinity", Op::sqrt, kNegInf),
};
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareInvalid, ExtendedHardwareEdge, testing::ValuesIn(kInvalidCases),
                         rule_name);

// Encodings the unit no longer accepts: unnormals, pseudo-infinities and pseudo-NaNs.
const Extended kUnnormal = bits(0x3FFF, 0x4000'0000'0000'0000);
// This has infinity's exponent field but a clear integer bit. The unit treats it as an invalid
// operand rather than as infinity.
const Extended kPseudoInfinity = bits(0x7FFF, 0);
const Extended kPseudoNan = bits(0xFFFF, 0x4000'0000'0000'0001);
// The expected answer is the default NaN with invalid, even when the other operand is a quiet NaN
// whose payload would otherwise pass through. Pseudo-denormals are left to the denormal table,
// because the unit does accept those.
const Case kUnsupportedEncodingCases[] = {
    binary("UnnormalPlusOne", Op::add, kUnnormal, kOne),
    binary("OneMinusPseudoInfinity", Op::sub, kOne, kPseudoInfinity),
    binary("PseudoNanTimesOne", Op::mul, kPseudoNan, kOne),
    binary("PseudoNanWithAQuietNan", Op::add, kPseudoNan, kQuiet),
    binary("ZeroOverUnnormal", Op::div, kZero, kUnnormal),
    unary("SqrtOfUnnormal", Op::sqrt, kUnnormal),
    unary("PseudoInfinityToDouble", Op::to_double_nearest, kPseudoInfinity),
};
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareUnsupportedEncodings, ExtendedHardwareEdge,
                         testing::ValuesIn(kUnsupportedEncodingCases), rule_name);

// The flag belongs to a finite nonzero number divided by zero. The infinity takes its sign from
// both operands, so -2.5 / -0 is positive.
const Case kZeroDivideCases[] = {
    binary("OneOverZero", Op::div, kOne, kZero),
    binary("NegativeOverNegativeZero", Op::div, ext(-2.5L), kNegZero),
    binary("DenormalOverZero", Op::div, kMinDenormal, kZero),
    binary("LargestOverNegativeZero", Op::div, kLargest, kNegZero),
    binary("NegativeDenormalOverZero", Op::div, neg(kMaxDenormal), kZero),
};
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareZeroDivide, ExtendedHardwareEdge,
                         testing::ValuesIn(kZeroDivideCases), rule_name);

// Exact conversions in, and comparisons of neighbours.
const Case kExactCases[] = {
    load("IntegerOne", Op::from_uint64, 1),
    load("IntegerTopBit", Op::from_uint64, kIntegerBit),
    load("IntegerAllOnes", Op::from_uint64, ~std::uint64_t{0}),
    load("IntegerPastDoublePrecision", Op::from_uint64, (std::uint64_t{1} << 53) + 1),
    load("FloatMax", Op::from_float, 0x7F7F'FFFF),
    load("FloatMin", Op::from_float, 0x0080'0000),
    load("DoubleMax", Op::from_double, 0xFFEF'FFFF'FFFF'FFFF),
    load("DoubleMin", Op::from_double, 0x0010'0000'0000'0000),
    unary("DoubleExactlyBack", Op::to_double_nearest, ext(0x1.23456789abcdep-500L)),
    unary("FloatExactlyBack", Op::to_float_toward_zero, ext(-0x1.23456p-100L)),
    binary("LowerNeighbourIsLess", Op::less, kJustBelowOne, kOne),
    binary("UpperNeighbourIsNotLess", Op::less, kOne, kJustBelowOne),
    binary("NegativesOrderReversed", Op::less, ext(-2), neg(kJustBelowOne)),
    binary("DenormalsOrdered", Op::less, kMinDenormal, denormal_units(2)),
    binary("NegativeDenormalBelowZero", Op::less, neg(kMinDenormal), kZero),
};
// Nothing is rounded in these cases. The integer 2^53 + 1 would lose its last bit if a conversion
// went through double, and the comparisons of negatives and denormals catch an order taken from
// the raw bits without regard to the sign.
INSTANTIATE_TEST_SUITE_P(ExtendedHardwareExactConversionsAndOrder, ExtendedHardwareEdge,
                         testing::ValuesIn(kExactCases), rule_name);

// ---------------------------------------------------------------------------------------------
// Random operands: every shape that reaches a path of the software

class Sampler {
 public:
  // The engine yields the same numbers everywhere, but the mapping done by
  // uniform_int_distribution is left to the standard library, and the order in which function
  // arguments are drawn is left to the compiler. A seed thus repeats a sweep exactly only with the
  // same toolchain.
  explicit Sampler(std::uint64_t seed) : random_(seed) {}

  std::uint64_t bits64() { return random_(); }
  bool coin() { return (random_() & 1) != 0; }
  // Both ends are included, which the switches and shift counts below depend on.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // All bits random, only the top bits random (exact products and sums, ties), a tie with a
  // sticky bit below it, a run of ones below random top bits, or top bits all ones (values just
  // under a power of two, whose rounding carries into the next binade or to an overflow).
  std::uint64_t significand() {
    // The integer bit is not guaranteed here. finite sets it, while from_scaled_case wants any
    // significand, even zero.
    std::uint64_t r = bits64();
    switch (between(0, 5)) {
      case 0:
      case 1: return r;
      // Shifts bind tighter than & and |, so the mask is formed first. The count stays between 0
      // and 63, since a shift by 64 would be undefined. With 4 bits kept, a draw of 0xABCD...
      // becomes 0xA000..., and the next case turns it into 0xA000...0001.
      case 2: return r & ~std::uint64_t{0} << (64 - between(1, 64));
      case 3: return (r & ~std::uint64_t{0} << (64 - between(1, 63))) | 1;
      case 4: return r | ~std::uint64_t{0} >> between(1, 63);
      default: return ~(r >> between(1, 63));
    }
  }

  // Random top bits near a precision (a float's 24, a double's 53): ties and their neighbours.
  std::uint64_t significand_near(int precision) {
    // Keeping one bit more than the precision is what makes ties: for a float the 25th bit is
    // worth half a last place, and with zeros below it the value is exactly halfway. A 1 at the
    // bottom moves it just past the tie, a run of ones just short of the next pattern. The
    // precision must lie in 2 to 61, so that both shifts stay below 64.
    int kept = precision + between(-1, 2);
    std::uint64_t top = bits64() & ~std::uint64_t{0} << (64 - kept);
    switch (between(0, 4)) {
      case 0: return top;
      case 1: return top | 1;
      case 2: return top | ~std::uint64_t{0} >> kept;
      case 3: return ~(bits64() >> kept);  // just under a power of two: carries, overflow
      default: return bits64();
    }
  }

  // A valid finite value 2^exponent * significand/2^63; below the normal range denormalised.
  static Extended finite(bool negative, int exponent, std::uint64_t significand) {
    std::uint16_t sign = negative ? 0x8000 : 0;
    significand |= kIntegerBit;
    // Exponents past the top are held in the last finite binade, since field 0x7FFF would make an
    // infinity or a NaN. Callers may therefore overshoot the range, as near and at_a_boundary can.
    if (exponent > kBias) return {significand, static_cast<std::uint16_t>(sign | 0x7FFE)};
    if (exponent >= 1 - kBias) return {significand, static_cast<std::uint16_t>(sign | (exponent + kBias))};
    // Below the normal range the significand moves right, dropping bits, and the field is 0.
    // Exponent -16383 shifts by 1; -16445 shifts by 63 and leaves a single unit, the smallest
    // denormal. From -16446 on the result is zero, chosen explicitly because a shift by 64 is
    // undefined.
    int shift = 1 - kBias - exponent;
    return {shift >= 64 ? 0 : significand >> shift, sign};
  }

  // A valid encoding with its bits uniform over the whole exponent range: the integer bit is
  // what the exponent requires, so there are no unnormals and no pseudo-values.
  Extended any() {
    // Denormals and NaNs each need one particular field value out of 32768, so they are rare here
    // and an infinity practically never appears. Those are the business of special.
    auto biased = static_cast<std::uint16_t>(between(0, 0x7FFF));
    std::uint64_t significand = significand_or_payload(biased);
    return {significand, static_cast<std::uint16_t>(biased | (coin() ? 0x8000 : 0))};
  }

  Extended finite_around(int low, int high) { return finite(coin(), between(low, high), significand()); }

  Extended special() {
    bool negative = coin();
    Extended magnitude;
    switch (between(0, 11)) {
      case 0: magnitude = x87::zero(); break;
      case 1: magnitude = x87::infinity(); break;
      // Bits 63 and 62 are both set, so this NaN is quiet. The shift by at least 2 keeps the
      // random payload below them, and larger shifts give short payloads.
      case 2: magnitude = {kIntegerBit | 1ull << 62 | bits64() >> between(2, 63), 0x7FFF}; break;
      case 3: magnitude = {signalling_payload(), 0x7FFF}; break;
      case 4: magnitude = {bits64() >> between(1, 63), 0}; break;  // a denormal
      case 5: magnitude = kMinDenormal; break;
      case 6: magnitude = kMaxDenormal; break;
      case 7: magnitude = kMinNormal; break;
      case 8: magnitude = kLargest; break;
      case 9: magnitude = finite(false, between(-2, 2), kIntegerBit | (bits64() >> between(1, 63))); break;
      case 10: magnitude = {kIntegerBit, static_cast<std::uint16_t>(between(1, 0x7FFE))}; break;
      // The default NaN leaves at once with its own sign, not the one drawn above. Negated, it
      // would be an ordinary quiet NaN.
      default: return x87::default_nan();
    }
    return negative ? x87::negate(magnitude) : magnitude;
  }

  // What the program computes with: floats and doubles, mostly of ordinary size.
  Extended program_value() {
    switch (between(0, 4)) {
      case 0: return float_value(between(127 - 40, 127 + 40));
      // Field 255 of a float and 2047 of a double mean infinity or NaN. Stopping at 254, and at
      // 2046 further down, keeps these values finite, while 0 lets subnormals and zeros in.
      case 1: return float_value(between(0, 254));
      case 2: return double_value(between(1023 - 300, 1023 + 300));
      case 3: return double_value(between(0, 2046));
      default: return from_unit(static_cast<long double>(bits64() >> between(0, 63)));
    }
  }

  Extended float_value(int biased_exponent) {
    // The mask keeps the random sign and the 23 fraction bits and clears the exponent field, which
    // is then filled with the one asked for. Widening to the unit's format is exact, so the low 40
    // bits of the significand are zero.
    auto raw = static_cast<std::uint32_t>(bits64() & 0x807F'FFFF) |
               static_cast<std::uint32_t>(biased_exponent) << 23;
    return from_unit(std::bit_cast<float>(raw));
  }
  Extended double_value(int biased_exponent) {
    std::uint64_t raw = (bits64() & 0x800F'FFFF'FFFF'FFFF) | static_cast<std::uint64_t>(biased_exponent)
                                                                 << 52;
    return from_unit(std::bit_cast<double>(raw));
  }

  // A value whose exponent is the other's, or near it, or whose significand differs from the
  // other's only in low bits: cancellation and ties.
  Extended near(Extended other) {
    // Field 0 has the scale of field 1, so a denormal counts as exponent -16382, not -16383. For
    // an infinity or a NaN the exponent comes out as 16384, and finite pulls it back into the
    // range.
    int exponent = std::max(biased_exponent(other), 1) - kBias;
    if (coin()) return finite(coin(), exponent + between(-70, 70), significand());
    // The shift spreads the size of the difference from a single bit to most of the significand,
    // and so the number of leading bits that cancel. The sum or difference may wrap around 2^64;
    // that is harmless for an unsigned value, and finite sets the integer bit again.
    std::uint64_t delta = bits64() >> between(1, 63);
    std::uint64_t significand = coin() ? other.significand + delta : other.significand - delta;
    return finite(coin(), exponent + between(-1, 1), significand);
  }

 private:
  static int biased_exponent(Extended value) { return x87::biased_exponent(value); }

  std::uint64_t signalling_payload() {
    // Shifting by at least 2 keeps bit 62 clear, which is what makes the NaN signalling. An empty
    // payload is replaced by 1, as it would otherwise encode infinity.
    std::uint64_t payload = bits64() >> between(2, 63);
    return kIntegerBit | (payload == 0 ? 1 : payload);
  }

  std::uint64_t significand_or_payload(int biased) {
    std::uint64_t significand = bits64();
    // With field 0 a set integer bit would be a pseudo-denormal, so it is cleared. Under any other
    // field it must be set; for 0x7FFF the random bit 62 then decides between a quiet and a
    // signalling NaN.
    if (biased == 0) return significand & ~kIntegerBit;
    return significand | kIntegerBit;
  }

  std::mt19937_64 random_;
};

// A result exponent at the bottom of the range (denormal results, underflow to zero) or at the
// top (rounding to overflow), and operand exponents that produce it.
std::pair<Extended, Extended> at_a_boundary(Sampler& s, Op op) {
  // For sums both operands are drawn close to the same end. For products and quotients a target
  // exponent for the result is drawn first and split between the operands, which can then lie far
  // from the boundary themselves.
  bool bottom = s.coin();
  if (op == Op::add || op == Op::sub) {
    int low = bottom ? -16450 : kBias - 70;
    int high = bottom ? -16300 : kBias;
    return {s.finite_around(low, high), s.finite_around(low, high)};
  }
  int target = bottom ? s.between(-16450, -16375) : s.between(16375, 16385);
  // This is -16445, the exponent of the smallest denormal and the lowest at which finite still
  // returns something other than zero.
  int operand_low = 1 - kBias - 63;
  int low =
      op == Op::mul ? std::max(operand_low, target - kBias) : std::max(operand_low, target + operand_low);
  // The limits on the first exponent are chosen so that the second fits the range too. For a
  // product with target -16400 the first runs from -16445 to 45; at 45 the second is -16445. For a
  // quotient with target 16380 it runs from -65 to 16383, and the divisor from -16445 to 3.
  int high = op == Op::mul ? std::min(kBias, target - operand_low) : std::min(kBias, target + kBias);
  int ea = s.between(low, high);
  int eb = op == Op::mul ? target - ea : ea - target;
  return {s.finite(s.coin(), ea, s.significand()), s.finite(s.coin(), eb, s.significand())};
}

// Operands whose exact result lies next to a chosen value (all ones under a power of two, a tie
// pattern, a value at either end of the range): the second operand is the unit's inverse
// operation on the target and the first. Rounding carries into the next binade, near ties.
std::pair<Extended, Extended> toward_a_result(Sampler& s, Op op) {
  int exponent = 0;
  switch (s.between(0, 3)) {
    case 0: exponent = s.between(-100, 100); break;
    case 1: exponent = s.between(-16445, kBias); break;
    case 2: exponent = s.between(kBias - 1, kBias); break;
    default: exponent = s.between(-16445, -16380); break;
  }
  // The exponents drawn above go no lower than -16445, so the target is at least one denormal unit
  // and never zero. The quotients below can therefore divide by it.
  Extended target = Sampler::finite(s.coin(), exponent, s.significand());
  // For sums the first operand lies near the target, so the unit's difference is often exact or
  // nearly so. For products a moderate, nonzero factor keeps the other operand mostly in range.
  Extended a = op == Op::add || op == Op::sub ? s.near(target) : s.finite_around(-200, 200);
  long double q = on_unit(target);
  long double x = on_unit(a);
  switch (op) {
    // The inverse is rounded as well, so redoing the operation lands beside the target rather than
    // always on it, and that is how near-ties arise. If q = 10 and x = 4, the sum needs 10 - 4 = 6
    // and the difference 4 - 10 = -6. Flags raised here do not count, because unit_result clears
    // them first.
    case Op::add: return {a, from_unit(q - x)};
    case Op::sub: return {a, from_unit(x - q)};
    case Op::mul: return {a, from_unit(q / x)};
    default: return {a, from_unit(x / q)};
  }
}

// The seven shapes are drawn equally often. Related and special operands are put in random order,
// since the position matters to subtraction, to division and to the choice between two NaNs.
std::pair<Extended, Extended> operand_pair(Sampler& s, Op op) {
  switch (s.between(0, 6)) {
    case 0: return {s.any(), s.any()};
    case 1: {
      Extended a = s.finite_around(-16445, kBias);
      Extended b = s.near(a);
      return s.coin() ? std::pair{a, b} : std::pair{b, a};
    }
    case 2: return {s.program_value(), s.program_value()};
    case 3: {
      Extended a = s.program_value();
      return {a, s.near(a)};
    }
    case 4: return at_a_boundary(s, op);
    case 5: return toward_a_result(s, op);
    default: {
      Extended a = s.special();
      Extended b = s.coin() ? s.special() : s.any();
      return s.coin() ? std::pair{a, b} : std::pair{b, a};
    }
  }
}

Case binary_case(Sampler& s, Op op) {
  auto [a, b] = operand_pair(s, op);
  return {"random", op, a, b};
}

Case comparison_case(Sampler& s, Op op) {
  // Comparison has no result to aim at, so the operands are shaped as for an addition. Half of the
  // pairs are kept as drawn, a quarter are made equal and the rest negated or near, because
  // independent values would almost never be equal.
  auto [a, b] = operand_pair(s, Op::add);
  switch (s.between(0, 3)) {
    case 0: b = a; break;
    case 1: b = s.coin() ? x87::negate(a) : s.near(a); break;
    default: break;
  }
  return {"random", op, a, b};
}

Case sqrt_case(Sampler& s) {
  switch (s.between(0, 5)) {
    case 0: return {"random", Op::sqrt, s.any(), {}};
    case 1: {  // a perfect square, or next to one
      // The root has 32 bits with the top one set, so its square is at least 2^62 and at most
      // (2^32 - 1)^2, which still fits 64 bits. Adding the converted -1 wraps around and subtracts
      // one. The result is never zero, so the normalising shift below stays small.
      std::uint64_t root = (s.bits64() >> 32) | std::uint64_t{1} << 31;
      std::uint64_t square = root * root + static_cast<std::uint64_t>(s.between(-1, 1));
      int exponent = s.between(-16400, 16383);
      // The exponent's parity is random. For one parity the value is a square times an even power
      // of two and its root is exact; for the other it is twice a square and the root is
      // irrational.
      return {"random", Op::sqrt, Sampler::finite(false, exponent, square << std::countl_zero(square)), {}};
    }
    case 2: return {"random", Op::sqrt, s.finite_around(-16445, -16370), {}};
    case 3: return {"random", Op::sqrt, s.special(), {}};
    case 4: {  // the square of a root of a chosen shape (ties, all ones), rounded: near ties
      // The root's exponent is limited so that its square stays in range: 2 * -8222 = -16444 is
      // still a denormal, and a root below 2^8192 has a square below 2^16384.
      long double root = on_unit(s.finite_around(-8222, 8191));
      return {"random", Op::sqrt, x87::magnitude(from_unit(root * root)), {}};
    }
    default: return {"random", Op::sqrt, x87::magnitude(s.finite_around(-16445, kBias)), {}};
  }
}

// Values around the range of the narrower format: its denormals, ties at its precision, its
// overflow, and values that are exactly of that format.
Case narrowing_case(Sampler& s, Op op) {
  bool to_float = op == Op::to_float_nearest || op == Op::to_float_toward_zero;
  int precision = to_float ? 24 : 53;
  // Both limits reach a little past the format. A float's smallest subnormal is 2^-149 and its
  // ties to zero lie at 2^-150, so -152 includes values that vanish; at the top, exponents from
  // 128 on overflow. The limits for double stand in the same relation to 2^-1074 and 2^1024.
  int bottom = to_float ? -152 : -1078;
  int top = to_float ? 129 : 1025;
  Extended a;
  switch (s.between(0, 5)) {
    case 0: a = s.any(); break;
    case 1: a = Sampler::finite(s.coin(), s.between(bottom, top), s.significand_near(precision)); break;
    case 2:
      // In the subnormal range fewer bits survive: a float near 2^-140 keeps just 10, down to
      // 2^-149. Ties must therefore fall at short precisions, which is why the precision itself is
      // drawn from 2 to 30.
      a = Sampler::finite(s.coin(), s.between(bottom, bottom + 30), s.significand_near(s.between(2, 30)));
      break;
    case 3: a = Sampler::finite(s.coin(), s.between(top - 3, top), s.significand_near(precision)); break;
    // These values already are floats or doubles, so the narrowing must return them unchanged and
    // raise no flag.
    case 4: a = to_float ? s.float_value(s.between(0, 254)) : s.double_value(s.between(0, 2046)); break;
    default: a = s.coin() ? s.special() : s.program_value(); break;
  }
  return {"random", op, a, {}};
}

int scale_exponent(Sampler& s, Extended value) {
  int exponent = std::max(x87::biased_exponent(value), 1) - kBias;
  switch (s.between(0, 4)) {
    case 0: return s.between(-70, 70);
    // Subtracting the value's own exponent makes the result land in the denormal range or just
    // below it, whatever the operand; the next case does the same at the overflow limit. For a
    // denormal the exponent is that of field 1, so its result can lie up to 63 binades lower.
    case 1: return s.between(-16450, -16375) - exponent;
    case 2: return s.between(16375, 16386) - exponent;
    case 3: return s.between(-40000, 40000);
    default: {
      // Adding the value's exponent to one of these can pass the limits of an int, so they expose
      // exponent arithmetic that is not clamped or widened.
      const int extremes[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -(1 << 30), 1 << 30};
      return extremes[s.between(0, 5)];
    }
  }
}

Case scale_case(Sampler& s) {
  Extended value = s.coin() ? s.finite_around(-16445, kBias) : (s.coin() ? s.any() : s.special());
  return {"random", Op::scale, value, {}, 0, scale_exponent(s, value)};
}

Case from_scaled_case(Sampler& s) {
  std::uint64_t significand = s.between(0, 20) == 0 ? 0 : s.significand() >> s.between(0, 63);
  // A significand of this length lies in [2^(length - 1), 2^length), so subtracting the length
  // from a target puts the scaled value just below that power of two. With 0xC, length 4 and
  // target -16445 the exponent is -16449, and the value 12 * 2^-16449 is 0.75 of a denormal unit.
  // Zero has length 0.
  int length = 64 - std::countl_zero(significand);
  int exponent = 0;
  switch (s.between(0, 3)) {
    case 0: exponent = s.between(-16600, 16500); break;
    case 1: exponent = s.between(-16450, -16375) - length; break;
    case 2: exponent = s.between(16375, 16386) - length; break;
    // The value 1 has exponent 0, so the ranges of scale_exponent are used here without an offset.
    default: exponent = scale_exponent(s, x87::from_uint64(1)); break;
  }
  return {"random", Op::from_scaled, {}, {}, significand, exponent};
}

// Float and double bits, uniform or with the exponent field at either end (denormals, NaNs).
Case load_case(Sampler& s, Op op) {
  std::uint64_t raw = s.bits64();
  if (op == Op::from_float) {
    raw &= 0xFFFF'FFFF;
    // Uniform bits would give either end of a float's exponent field only once in 256 draws, and
    // of a double's once in 2048. In half of the cases the field is therefore forced to zero, for
    // subnormals, or to all ones, for NaNs and rarely an infinity.
    if (s.coin()) raw = (raw & 0x807F'FFFF) | (s.coin() ? 0x7F80'0000 : 0);
  } else if (op == Op::from_double) {
    if (s.coin()) raw = (raw & 0x800F'FFFF'FFFF'FFFF) | (s.coin() ? 0x7FF0'0000'0000'0000 : 0);
  } else {
    // The random shift gives integers of all lengths; without it half of them would have the top
    // bit set and short ones would hardly occur.
    raw >>= s.between(0, 63);
  }
  return {"random", op, {}, {}, raw};
}

// ---------------------------------------------------------------------------------------------
// The sweeps

constexpr std::uint64_t kArithmeticCases = 10'000'000;
// Both counts are the full size before sweep_cases adapts them to the build and to the long
// variant.
constexpr std::uint64_t kOtherCases = 2'000'000;
// Every mismatch is counted, but just the first ten are reported one by one, so that a systematic
// error does not fill the log with millions of lines.
constexpr int kReportedMismatches = 10;

// What the unit's results were, to show which paths a sweep reached.
struct Tally {
  std::uint64_t zero = 0, denormal = 0, normal = 0, infinite = 0, nan = 0, is_true = 0;
  std::uint64_t invalid = 0, zero_divide = 0, overflow = 0;

  // The operation decides how the bits are read back: a comparison adds its 0 or 1 directly,
  // narrowed results are turned back into a float or a double, and the others are classified as
  // extended values. A narrowed result treated as extended would have field 0 and be taken for a
  // denormal or zero.
  void count(Op op, const Result& r) {
    invalid += (r.flags & x87::kInvalid) != 0 ? 1 : 0;
    zero_divide += (r.flags & x87::kZeroDivide) != 0 ? 1 : 0;
    overflow += (r.flags & x87::kOverflow) != 0 ? 1 : 0;
    switch (op) {
      case Op::less: is_true += r.value.significand; return;
      case Op::to_float_nearest:
      case Op::to_float_toward_zero:
        classify(std::fpclassify(std::bit_cast<float>(static_cast<std::uint32_t>(r.value.significand))));
        return;
      case Op::to_double_nearest:
      case Op::to_double_toward_zero:
        classify(std::fpclassify(std::bit_cast<double>(r.value.significand)));
        return;
      default: classify(std::fpclassify(on_unit(r.value))); return;
    }
  }

  void classify(int category) {
    switch (category) {
      case FP_ZERO: ++zero; break;
      case FP_SUBNORMAL: ++denormal; break;
      case FP_NORMAL: ++normal; break;
      case FP_INFINITE: ++infinite; break;
      default: ++nan; break;
    }
  }

  std::string text() const {
    std::ostringstream out;
    out << "results " << zero << " zero, " << denormal << " denormal, " << normal << " normal, " << infinite
        << " infinite, " << nan << " NaN, " << is_true << " true; flags " << invalid << " invalid, "
        << zero_divide << " zero-divide, " << overflow << " overflow";
    return out.str();
  }
};

template <typename Draw>
void sweep(const char* name, std::uint64_t seed, std::uint64_t count, Draw draw) {
  // One sampler runs through the whole sweep, so a case depends on all the draws before it. To
  // reproduce a single failure, use the operands in the message, or the same seed from the start.
  Sampler sampler(seed);
  std::uint64_t mismatches = 0;
  Tally tally;
  for (std::uint64_t i = 0; i < count; ++i) {
    Case c = draw(sampler);
    Result unit = unit_result(c);
    Result software = software_result(c);
    // The unit's result is tallied, not the software's, so the summary describes what the cases
    // reached even when the software is wrong.
    tally.count(c.op, unit);
    if (software == unit) continue;
    if (++mismatches <= kReportedMismatches) {
      ADD_FAILURE() << describe(c) << ": unit " << describe(unit) << ", software " << describe(software);
    }
  }
  std::cout << "[  SWEEP   ] " << name << ": " << count << " cases (seed " << seed << "), " << mismatches
            << " mismatches; " << tally.text() << '\n';
  // The name is part of the key because a test may run several sweeps; with a shared key the later
  // one would overwrite the value recorded by the earlier.
  testing::Test::RecordProperty(std::string(name) + "_cases", std::to_string(count));
  testing::Test::RecordProperty(std::string(name) + "_mismatches", std::to_string(mismatches));
  EXPECT_EQ(mismatches, 0u) << name;
}

void sweep_binary(Op op, std::uint64_t seed) {
  // The lambda binds the operation, because the operand shapes depend on it: boundary pairs and
  // inverse operands are built differently for sums, products and quotients.
  sweep(op_name(op), seed, sweep_cases(kArithmeticCases), [op](Sampler& s) { return binary_case(s, op); });
}

TEST(ExtendedHardwareSweep, Add) { sweep_binary(Op::add, 0xADD); }
TEST(ExtendedHardwareSweep, Sub) { sweep_binary(Op::sub, 0x5AB); }
TEST(ExtendedHardwareSweep, Mul) { sweep_binary(Op::mul, 0x3A1); }
TEST(ExtendedHardwareSweep, Div) { sweep_binary(Op::div, 0xD1F); }

TEST(ExtendedHardwareSweep, Sqrt) { sweep("sqrt", 0x5487, sweep_cases(kOtherCases), sqrt_case); }

TEST(ExtendedHardwareSweep, Scale) { sweep("scale", 0x5CA1E, sweep_cases(kOtherCases), scale_case); }
TEST(ExtendedHardwareSweep, FromScaled) {
  sweep("from_scaled", 0x5CA1ED, sweep_cases(kOtherCases), from_scaled_case);
}

TEST(ExtendedHardwareSweep, ToFloat) {
  // Both modes start from the same seed, and narrowing_case draws the same operands for either, so
  // each value is tested under nearest and toward zero.
  for (Op op : {Op::to_float_nearest, Op::to_float_toward_zero}) {
    sweep(op_name(op), 0xF10A7, sweep_cases(kOtherCases), [op](Sampler& s) { return narrowing_case(s, op); });
  }
}

TEST(ExtendedHardwareSweep, ToDouble) {
  for (Op op : {Op::to_double_nearest, Op::to_double_toward_zero}) {
    // As with float, the two modes see identical operands. They are not those of the float sweep,
    // since the seed and the ranges around the format's limits differ.
    sweep(op_name(op), 0xD0B1E, sweep_cases(kOtherCases), [op](Sampler& s) { return narrowing_case(s, op); });
  }
}

TEST(ExtendedHardwareSweep, FromFloatDoubleAndInteger) {
  for (Op op : {Op::from_float, Op::from_double, Op::from_uint64}) {
    sweep(op_name(op), 0x10AD, sweep_cases(kOtherCases), [op](Sampler& s) { return load_case(s, op); });
  }
}

TEST(ExtendedHardwareSweep, Less) {
  sweep(op_name(Op::less), 0xC0DE, sweep_cases(kOtherCases),
        [](Sampler& s) { return comparison_case(s, Op::less); });
}

}  // namespace

#else

// A skipped test keeps the gap visible in the test report, where a file without tests would pass
// unnoticed. The GoogleTest header and cfloat are included above the condition because this branch
// and the condition itself need them.
TEST(ExtendedHardware, NeedsTheX87Unit) {
  GTEST_SKIP() << "the hardware reference is the x87 unit's 64-bit long double; this processor has none";
}

#endif
