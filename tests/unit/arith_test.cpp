// The checked arithmetic: which operation faults with which code in each arithmetic, what the
// silent ones give bit for bit, the stores, the reader's store, and the abnormal end itself.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "arith.h"
#include "capture.h"
#include "extended_literal.h"
#include "streams.h"

namespace {

using fp::Arithmetic;
using ext = testing_support::Ext;
using fp::Fault;
using testing_support::fault_of;
using testing_support::FaultTrap;
using testing_support::next_toward_zero;
using testing_support::operator""_x;

// The ten bytes of an x87 extended value: sign and exponent, then the 64-bit significand.
struct Bits80 {
  // The top bit is the sign and the low 15 bits are the exponent, so 0xFFFF and 0x7FFF are the
  // negative and the positive form of the exponent that infinities and NaNs carry.
  std::uint16_t sign_exponent;
  std::uint64_t significand;
  // Comparing fields instead of numbers lets a NaN equal itself when its bits match, and tells
  // minus zero from zero, which a floating-point comparison could not do.
  bool operator==(const Bits80&) const = default;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// type. Hexadecimal output lets a failure be compared directly with the literals in the tables.
void PrintTo(const Bits80& bits, std::ostream* os) {
  *os << std::hex << std::uppercase << bits.sign_exponent << ':' << bits.significand << std::dec;
}

Bits80 bits_of(ext value) { return {value.value.sign_exponent, value.value.significand}; }

// The two aggregates order their fields differently: x87::Extended takes the significand first,
// Bits80 the sign and exponent first. This helper takes its arguments in the order of Bits80 and
// swaps them.
ext ext_of(std::uint16_t sign_exponent, std::uint64_t significand) {
  return x87::Extended{significand, sign_exponent};
}

const ext kInf = x87::infinity();
const ext kMax = x87::largest();
const ext kTrueMin = x87::Extended{1, 0};  // the smallest extended denormal, 2^-16445
// Quiet NaNs with a payload, one of each sign, to see that the very operand comes out.
const ext kNegativeNan = ext_of(0xFFFF, 0xC000'0000'0000'1234);
// The leading C sets the integer bit and the quiet bit. The payload must come with a quiet NaN,
// because the unit would set the quiet bit of a signalling one and the result would no longer
// match the operand.
const ext kPositiveNan = ext_of(0x7FFF, 0xC000'0000'DEAD'0000);
// The value is 2^45 times the smallest denormal, 2^-16445, so it is a single significand bit and
// products with powers of two can stay exact.
const ext kSubnormal = 0x1p-16400_x;  // below the extended normal range, 2^-16382

enum class Op { add, sub, mul, div };

// Every operation under test goes through here, so a table row can name it as data. A fault thrown
// inside passes straight through to fault_of.
ext apply(Op op, ext a, ext b) {
  switch (op) {
    case Op::add: return fp::add(a, b);
    case Op::sub: return fp::sub(a, b);
    case Op::mul: return fp::mul(a, b);
    case Op::div: return fp::div(a, b);
  }
  // Reached only by a value outside the four enumerators, since each case returns.
  return 0;
}

// A fault code, or no fault with the result bit for bit (or, where the arithmetic leaves the value
// open, no fault and any value).
struct Outcome {
  // When this is set, result is empty. When both are empty, the row asks only that no fault
  // occurs.
  std::optional<Fault> fault;
  std::optional<Bits80> result;
};

Outcome faults(Fault code) { return {code, std::nullopt}; }
Outcome gives(ext value) { return {std::nullopt, bits_of(value)}; }
// As an expectation this leaves the result unchecked; expect_outcome skips the comparison when no
// result is present.
Outcome silent() { return {std::nullopt, std::nullopt}; }

// One row serves both arithmetics: the operands are shared, and check_operations_in picks the
// expectation that belongs to the arithmetic it has selected.
struct OperationCase {
  const char* rule;
  Op op;
  ext a;
  ext b;
  Outcome unit;
  Outcome software;
};

// A software-arithmetic result below the extended normal range is only promised not to fault:
// its flush to zero is promised for stores, not for intermediate results.
const std::vector<OperationCase>& operation_cases() {
  // The table is built on the first call, when a test is already running, so the constants above
  // that it copies have been initialized. The rounding rows follow from the last unit of kMax,
  // 2^(16383-63) = 2^16320. Adding half of it, 2^16319, is a tie; the significand of kMax is all
  // ones and therefore odd, so the tie goes up to 2^16384 and overflows. Adding 2^16318, a quarter
  // unit, rounds back to kMax.
  static const std::vector<OperationCase> cases = {
      {"finite nonzero over zero is a zero divide", Op::div, 1, 0, faults(Fault::zero_divide),
       faults(Fault::zero_divide)},
      {"negative over negative zero is a zero divide", Op::div, -2.5, -0.0, faults(Fault::zero_divide),
       faults(Fault::zero_divide)},
      {"tiny subnormal over zero is a zero divide", Op::div, kTrueMin, 0, faults(Fault::zero_divide),
       faults(Fault::zero_divide)},
      {"zero over zero is invalid on the unit, a zero divide in software", Op::div, 0, 0,
       faults(Fault::stack_fault), faults(Fault::zero_divide)},
      {"negative zero over zero likewise", Op::div, -0.0, 0, faults(Fault::stack_fault),
       faults(Fault::zero_divide)},
      {"inf minus inf is invalid", Op::sub, kInf, kInf, faults(Fault::stack_fault), faults(Fault::domain)},
      {"minus inf plus inf is invalid", Op::add, -kInf, kInf, faults(Fault::stack_fault),
       faults(Fault::domain)},
      {"zero times inf is invalid", Op::mul, 0, kInf, faults(Fault::stack_fault), faults(Fault::domain)},
      {"minus inf times negative zero is invalid", Op::mul, -kInf, -0.0, faults(Fault::stack_fault),
       faults(Fault::domain)},
      {"inf over inf is invalid", Op::div, kInf, -kInf, faults(Fault::stack_fault), faults(Fault::domain)},
      {"NaN operand of an addition passes on the unit", Op::add, kNegativeNan, 1, gives(kNegativeNan),
       faults(Fault::domain)},
      {"NaN operand of a subtraction passes on the unit", Op::sub, 1, kPositiveNan, gives(kPositiveNan),
       faults(Fault::domain)},
      {"NaN times zero passes on the unit", Op::mul, kNegativeNan, 0, gives(kNegativeNan),
       faults(Fault::domain)},
      {"NaN times inf passes on the unit", Op::mul, kInf, kPositiveNan, gives(kPositiveNan),
       faults(Fault::domain)},
      {"NaN over zero is no zero divide on the unit", Op::div, kNegativeNan, 0, gives(kNegativeNan),
       faults(Fault::domain)},
      {"zero over NaN passes on the unit", Op::div, 0, kPositiveNan, gives(kPositiveNan),
       faults(Fault::domain)},
      {"inf over zero is inf", Op::div, kInf, 0, gives(kInf), gives(kInf)},
      {"minus inf over zero is minus inf", Op::div, -kInf, 0, gives(-kInf), gives(-kInf)},
      {"inf over negative zero is minus inf", Op::div, kInf, -0.0, gives(-kInf), gives(-kInf)},
      {"inf times finite nonzero is inf of the product's sign", Op::mul, kInf, -3, gives(-kInf),
       gives(-kInf)},
      {"inf plus finite is inf", Op::add, kInf, -kMax, gives(kInf), gives(kInf)},
      {"finite minus inf is minus inf", Op::sub, 1, kInf, gives(-kInf), gives(-kInf)},
      {"a product beyond the extended range overflows", Op::mul, kMax, 2, faults(Fault::overflow),
       faults(Fault::overflow)},
      {"a negative sum beyond the range overflows", Op::sub, -kMax, kMax, faults(Fault::overflow),
       faults(Fault::overflow)},
      {"a quotient beyond the range overflows", Op::div, kMax, 0.5, faults(Fault::overflow),
       faults(Fault::overflow)},
      {"half a unit above the largest value rounds to 2^16384: overflow", Op::add, kMax, 0x1p16319_x,
       faults(Fault::overflow), faults(Fault::overflow)},
      {"a quarter unit above the largest value rounds back to it", Op::add, kMax, 0x1p16318_x, gives(kMax),
       gives(kMax)},
      {"underflow to an extended subnormal is silent", Op::mul, 0x1p-16000_x, 0x1p-400_x, gives(0x1p-16400_x),
       silent()},
      {"underflow to zero is silent and keeps the sign", Op::mul, -0x1p-16440_x, 0x1p-100_x, gives(-0.0),
       silent()},
      {"a quarter of the smallest subnormal ties down to zero", Op::div, kTrueMin, 4, gives(0.0), silent()},
      {"a subnormal operand is no fault", Op::mul, kSubnormal, 0x1p100_x, gives(0x1p-16300_x),
       gives(0x1p-16300_x)},
      {"a subnormal over itself is one", Op::div, kSubnormal, kSubnormal, gives(1), gives(1)},
      {"an inexact difference is rounded without a fault", Op::sub, 1, kSubnormal, gives(1), gives(1)},
  };
  return cases;
}

// Needs the throwing handler that FaultTrap installs; without it a fault would end the test
// process instead of coming back as an outcome.
Outcome outcome_of(Op op, ext a, ext b) {
  ext result = 0;
  // A fault leaves the lambda before the assignment, so result still holds its initial 0 then.
  // That is why the fault is looked at first and result is used only when there is none.
  std::optional<Fault> fault = fault_of([&] { result = apply(op, a, b); });
  if (fault) return faults(*fault);
  return gives(result);
}

void expect_outcome(const Outcome& got, const Outcome& want) {
  // Compared in every case, so an unexpected fault fails a row even if that row leaves its result
  // open.
  EXPECT_EQ(got.fault, want.fault);
  // For the product 2^-16000 times 2^-400 the unit must give exactly 2^-16400, while the software
  // expectation holds no result, so whatever value comes back is accepted.
  if (!want.fault && want.result) {
    EXPECT_EQ(got.result, want.result);
  }
}

// Runs the whole table in one arithmetic. The selection is global state that outlives this call;
// the fixture's TearDown puts the unit back.
void check_operations_in(Arithmetic arithmetic) {
  fp::select(arithmetic);
  for (const OperationCase& row : operation_cases()) {
    // Adds the rule's text to a failure message, since all rows fail at the same source lines.
    SCOPED_TRACE(row.rule);
    const Outcome& want = arithmetic == Arithmetic::unit ? row.unit : row.software;
    expect_outcome(outcome_of(row.op, row.a, row.b), want);
  }
}

using FailureTable = FaultTrap;

// TEST_F takes the fixture's class name as the suite name, so the alias above is what makes these
// tests appear as FailureTable while they use FaultTrap.
TEST_F(FailureTable, OperationsOnTheUnit) { check_operations_in(Arithmetic::unit); }

TEST_F(FailureTable, OperationsInTheSoftwareArithmetic) { check_operations_in(Arithmetic::software); }

// Stores: a fault, or the stored bits (a float's widened to 64 bits).
struct StoreOutcome {
  std::optional<Fault> fault;
  // Stays 0 when a fault is set. The defaulted comparison looks at both fields, so any other value
  // here would make two equal faults differ.
  std::uint64_t bits = 0;
  bool operator==(const StoreOutcome&) const = default;
};

// The fault code and the bits are printed differently, so a fault cannot be mistaken for stored
// bits in a failure message.
void PrintTo(const StoreOutcome& outcome, std::ostream* os) {
  if (outcome.fault) {
    *os << "fault code " << static_cast<int>(*outcome.fault);
  } else {
    *os << "bits " << std::hex << std::uppercase << outcome.bits << std::dec;
  }
}

StoreOutcome stored(std::uint64_t bits) { return {std::nullopt, bits}; }
StoreOutcome store_faults(Fault code) { return {code, 0}; }

enum class Store { to_float, to_double };

// The value is held in extended precision, so the narrowing under test happens in the store itself
// and not while the table is built.
struct StoreCase {
  const char* rule;
  Store store;
  ext value;
  StoreOutcome unit;
  StoreOutcome software;
};

// Selects neither the arithmetic nor the handler: the caller must have selected the one and the
// fixture installed the other.
StoreOutcome store_outcome(Store store, ext value) {
  std::uint64_t bits = 0;
  std::optional<Fault> fault = fault_of([&] {
    // The two branches have the common type std::uint64_t, so the 32 bits of a float are extended
    // with zeros: FLT_MAX comes out as 0x7F7FFFFF, as the table writes it.
    bits = store == Store::to_float ? std::bit_cast<std::uint32_t>(fp::store_float(value))
                                    : std::bit_cast<std::uint64_t>(fp::store_double(value));
  });
  // The bits are dropped after a fault, which keeps the rule that a faulting outcome carries 0.
  if (fault) return store_faults(*fault);
  return stored(bits);
}

// The first value that rounds beyond FLT_MAX is FLT_MAX plus half its last unit: the tie goes
// to the even significand, 2^128. Likewise for DBL_MAX.
const std::vector<StoreCase>& store_cases() {
  // FLT_MAX is 0x1.fffffep127 and its last unit is 2^104. Half of that, 2^103, sets one more
  // significand bit, which gives 0x1.ffffffp127.
  const ext float_limit = 0x1.ffffffp127_x;
  // The last unit of DBL_MAX is 2^971, so the half unit added here is 2^970, the 53rd bit after
  // the point.
  const ext double_limit = 0x1.fffffffffffff8p1023_x;
  // The subnormal rows count in smallest subnormals. 2^-140 is 2^9 times 2^-149, hence 0x200 in a
  // float; 2^-1050 is 2^24 times 2^-1074, hence 0x1000000 in a double. In software both become
  // zero, keep the sign bit and raise no fault. For the positive NaN, the top 24 bits of the
  // significand are 0xC00001; without the integer bit, which a float does not store, they give
  // 0x7FC00001.
  static const std::vector<StoreCase> cases = {
      {"FLT_MAX plus half a unit overflows a float", Store::to_float, float_limit,
       store_faults(Fault::overflow), store_faults(Fault::overflow)},
      {"the next value below rounds to FLT_MAX", Store::to_float, next_toward_zero(float_limit),
       stored(0x7F7FFFFF), stored(0x7F7FFFFF)},
      {"negative: minus FLT_MAX minus half a unit overflows", Store::to_float, -float_limit,
       store_faults(Fault::overflow), store_faults(Fault::overflow)},
      {"negative: the next value above rounds to minus FLT_MAX", Store::to_float,
       next_toward_zero(-float_limit), stored(0xFF7FFFFF), stored(0xFF7FFFFF)},
      {"a value in the double range overflows a float", Store::to_float, 1e300, store_faults(Fault::overflow),
       store_faults(Fault::overflow)},
      {"the largest extended value overflows a float", Store::to_float, kMax, store_faults(Fault::overflow),
       store_faults(Fault::overflow)},
      {"inf stores as inf", Store::to_float, kInf, stored(0x7F800000), stored(0x7F800000)},
      {"minus inf stores as minus inf", Store::to_float, -kInf, stored(0xFF800000), stored(0xFF800000)},
      {"the default NaN stores without a fault", Store::to_float, fp::indefinite(), stored(0xFFC00000),
       stored(0xFFC00000)},
      {"a positive NaN keeps its sign and the top of its payload", Store::to_float,
       ext_of(0x7FFF, 0xC000'0100'0000'0000), stored(0x7FC00001), stored(0x7FC00001)},
      {"FLT_MIN is kept", Store::to_float, FLT_MIN, stored(0x00800000), stored(0x00800000)},
      {"below FLT_MIN: a subnormal on the unit, zero in software", Store::to_float, FLT_MIN / 2,
       stored(0x00400000), stored(0x00000000)},
      {"a negative float subnormal: zero of its sign in software", Store::to_float, -0x1p-140_x,
       stored(0x80000200), stored(0x80000000)},
      {"half the smallest float subnormal ties to zero", Store::to_float, 0x1p-150_x, stored(0x00000000),
       stored(0x00000000)},
      {"an extended subnormal stores as zero", Store::to_float, -kSubnormal, stored(0x80000000),
       stored(0x80000000)},
      {"DBL_MAX plus half a unit overflows a double", Store::to_double, double_limit,
       store_faults(Fault::overflow), store_faults(Fault::overflow)},
      {"the next value below rounds to DBL_MAX", Store::to_double, next_toward_zero(double_limit),
       stored(0x7FEFFFFFFFFFFFFF), stored(0x7FEFFFFFFFFFFFFF)},
      {"negative: minus DBL_MAX minus half a unit overflows", Store::to_double, -double_limit,
       store_faults(Fault::overflow), store_faults(Fault::overflow)},
      {"negative: the next value above rounds to minus DBL_MAX", Store::to_double,
       next_toward_zero(-double_limit), stored(0xFFEFFFFFFFFFFFFF), stored(0xFFEFFFFFFFFFFFFF)},
      {"the largest extended value overflows a double", Store::to_double, kMax, store_faults(Fault::overflow),
       store_faults(Fault::overflow)},
      {"inf stores as a double inf", Store::to_double, kInf, stored(0x7FF0000000000000),
       stored(0x7FF0000000000000)},
      {"minus inf stores as a double minus inf", Store::to_double, -kInf, stored(0xFFF0000000000000),
       stored(0xFFF0000000000000)},
      {"the default NaN stores as a double", Store::to_double, fp::indefinite(), stored(0xFFF8000000000000),
       stored(0xFFF8000000000000)},
      {"DBL_MIN is kept", Store::to_double, DBL_MIN, stored(0x0010000000000000), stored(0x0010000000000000)},
      {"below DBL_MIN: a subnormal on the unit, zero in software", Store::to_double, DBL_MIN / 2,
       stored(0x0008000000000000), stored(0x0000000000000000)},
      {"a negative double subnormal: zero of its sign in software", Store::to_double, -0x1p-1050_x,
       stored(0x8000000001000000), stored(0x8000000000000000)},
  };
  return cases;
}

// Float and double stores share one table and one loop; the row's own store field decides which
// function runs.
void check_stores_in(Arithmetic arithmetic) {
  fp::select(arithmetic);
  for (const StoreCase& row : store_cases()) {
    SCOPED_TRACE(row.rule);
    const StoreOutcome& want = arithmetic == Arithmetic::unit ? row.unit : row.software;
    // The whole outcome is compared, unlike in expect_outcome, because each store row fixes either
    // a fault or exact bits in both arithmetics.
    EXPECT_EQ(store_outcome(row.store, row.value), want);
  }
}

TEST_F(FailureTable, StoresOnTheUnit) { check_stores_in(Arithmetic::unit); }

TEST_F(FailureTable, StoresInTheSoftwareArithmetic) { check_stores_in(Arithmetic::software); }

// The widening for "%f": every NaN keeps its sign and the top of its payload, on every processor,
// and gives what the unit's load and store give.
TEST(Widen, KeepsTheValueAndANansSignAndPayload) {
  // Bits are kept as integers because NaNs and the sign of zero could not be checked by comparing
  // floating-point values.
  struct Case {
    const char* rule;
    std::uint32_t bits;
    std::uint64_t widened;
  };
  // A float's 23 fraction bits move up by 29 places into a double's 52. For 0x7F800001 the
  // fraction 1 becomes 0x20000000, and quieting sets bit 51, which gives 0x7FF8000020000000. The
  // smallest subnormal, 2^-149, is a normal double with the exponent field 1023 - 149 = 0x36A;
  // with the sign bit that is 0xB6A.
  const Case cases[] = {
      {"the positive default NaN", 0x7FC00000, 0x7FF8000000000000},
      {"the negative default NaN, as the domain error gives it", 0xFFC00000, 0xFFF8000000000000},
      {"a negative quiet NaN with a payload", 0xFFC00001, 0xFFF8000020000000},
      {"a signalling NaN is quieted", 0x7F800001, 0x7FF8000020000000},
      {"a negative signalling NaN with the whole payload", 0xFFBFFFFF, 0xFFFFFFFFE0000000},
      {"infinity", 0x7F800000, 0x7FF0000000000000},
      {"minus the smallest subnormal", 0x80000001, 0xB6A0000000000000},
      {"minus zero", 0x80000000, 0x8000000000000000},
      {"one", 0x3F800000, 0x3FF0000000000000},
      {"FLT_MAX", 0x7F7FFFFF, 0x47EFFFFFE0000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    float value = std::bit_cast<float>(c.bits);
    // The direct conversion and the way through the extended format below must agree bit for bit,
    // so a change to either one shows up here.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fp::widen(value)), c.widened);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fp::store_double(fp::load(value))), c.widened);
  }
}

// The reader's store: its stored bits and whether it signals a range error.
struct Scanned {
  std::uint32_t bits;
  // Kept apart from the bits because an infinity can come from a number that is too large, with
  // the signal, or from an infinite operand, without it.
  bool range_error;
  bool operator==(const Scanned&) const = default;
};

void PrintTo(const Scanned& scanned, std::ostream* os) {
  *os << "bits " << std::hex << std::uppercase << scanned.bits << std::dec
      << (scanned.range_error ? " with range error" : "");
}

struct ScannedCase {
  const char* rule;
  // Extended precision is needed here: the neighbours just below 2^128 and 2^-149 that the table
  // uses are no floats.
  ext value;
  Scanned unit;
  Scanned software;
};

const std::vector<ScannedCase>& scanned_cases() {
  // From 2^127 up the fraction is cut off: 0x1.000003p127 is one and a half units above 2^127 and
  // gives 0x7F000001, where a tie to even would give 0x7F000002. Below 2^127 rounding is to
  // nearest: 0x1.fffffd8p126 lies three quarters of the way from 0x1.fffffc to 0x1.fffffe and goes
  // up. At the low end the signal depends on the value before rounding: anything nonzero below
  // 2^-149 signals, while 2^-149 itself does not, even in software, where it is stored as zero.
  static const std::vector<ScannedCase> cases = {
      {"2^128 becomes inf with a range error", 0x1p128_x, {0x7F800000, true}, {0x7F800000, true}},
      {"minus 2^128 becomes minus inf", -0x1p128_x, {0xFF800000, true}, {0xFF800000, true}},
      {"the largest extended value becomes inf", kMax, {0x7F800000, true}, {0x7F800000, true}},
      {"the largest value below 2^128 is truncated to FLT_MAX",
       next_toward_zero(ext(0x1p128_x)),
       {0x7F7FFFFF, false},
       {0x7F7FFFFF, false}},
      {"FLT_MAX plus half a unit is truncated, not rounded up",
       0x1.ffffffp127_x,
       {0x7F7FFFFF, false},
       {0x7F7FFFFF, false}},
      {"2^127 is kept", 0x1p127_x, {0x7F000000, false}, {0x7F000000, false}},
      {"from 2^127 one and a half units truncate to one",
       0x1.000003p127_x,
       {0x7F000001, false},
       {0x7F000001, false}},
      {"negative values there truncate toward zero",
       -0x1.000003p127_x,
       {0xFF000001, false},
       {0xFF000001, false}},
      {"below 2^127 the store rounds to nearest",
       0x1.fffffd8p126_x,
       {0x7EFFFFFF, false},
       {0x7EFFFFFF, false}},
      {"2^-149 is kept", 0x1p-149_x, {0x00000001, false}, {0x00000000, false}},
      {"just below 2^-149 becomes zero with a range error",
       next_toward_zero(ext(0x1p-149_x)),
       {0x00000000, true},
       {0x00000000, true}},
      {"minus 2^-150 becomes minus zero with a range error",
       -0x1p-150_x,
       {0x80000000, true},
       {0x80000000, true}},
      {"one and a half smallest subnormals tie to two",
       0x1.8p-149_x,
       {0x00000002, false},
       {0x00000000, false}},
      {"two and a half smallest subnormals tie to two",
       0x1.4p-148_x,
       {0x00000002, false},
       {0x00000000, false}},
      {"three and a half smallest subnormals tie to four",
       0x1.cp-148_x,
       {0x00000004, false},
       {0x00000000, false}},
      {"a negative subnormal below 2^-126: zero of its sign in software",
       -0x1p-127_x,
       {0x80400000, false},
       {0x80000000, false}},
      {"2^-126 is kept in both", 0x1p-126_x, {0x00800000, false}, {0x00800000, false}},
      {"minus zero stays minus zero", -0.0, {0x80000000, false}, {0x80000000, false}},
      {"inf passes", kInf, {0x7F800000, false}, {0x7F800000, false}},
      {"minus inf passes", -kInf, {0xFF800000, false}, {0xFF800000, false}},
      {"the default NaN passes", fp::indefinite(), {0xFFC00000, false}, {0xFFC00000, false}},
      {"a positive NaN passes",
       ext_of(0x7FFF, 0xC000'0000'0000'0000),
       {0x7FC00000, false},
       {0x7FC00000, false}},
  };
  return cases;
}

// No fault is expected in this table, so nothing catches one here; the throwing handler would turn
// it into an exception that fails the test.
void check_scanned_in(Arithmetic arithmetic) {
  fp::select(arithmetic);
  for (const ScannedCase& row : scanned_cases()) {
    SCOPED_TRACE(row.rule);
    fp::Narrowed got = fp::store_scanned(row.value);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro's arguments at the comma inside them.
    EXPECT_EQ((Scanned{std::bit_cast<std::uint32_t>(got.value), got.range_error}),
              arithmetic == Arithmetic::unit ? row.unit : row.software);
  }
}

TEST_F(FailureTable, ReaderStoresOnTheUnit) { check_scanned_in(Arithmetic::unit); }

TEST_F(FailureTable, ReaderStoresInTheSoftwareArithmetic) { check_scanned_in(Arithmetic::software); }

TEST_F(FailureTable, AFaultStopsTheOperationBeforeItsResultIsUsed) {
  // A marker that the division could not produce, so an assignment made despite the fault would be
  // visible.
  ext result = 123;
  // The handler throws from inside fp::div, which therefore never returns, and the assignment to
  // result does not take place.
  EXPECT_EQ(fault_of([&] { result = fp::div(fp::load(1.0), fp::load(0.0)); }), Fault::zero_divide);
  EXPECT_EQ(result, 123);
}

TEST(ArithmeticChoice, OnlyAValueBeginningWithYKeepsTheUnit) {
  struct Row {
    const char* value;
    Arithmetic arithmetic;
  };
  // A null pointer stands for an unset variable and keeps the unit, while an empty string counts
  // as a value and chooses software. Only the first character matters: \"YN\" keeps the unit, and
  // \" Y\" does not, because leading blanks are not skipped.
  const Row rows[] = {
      {nullptr, Arithmetic::unit},  {"Y", Arithmetic::unit},     {"y", Arithmetic::unit},
      {"yes", Arithmetic::unit},    {"Yes", Arithmetic::unit},   {"YN", Arithmetic::unit},
      {"", Arithmetic::software},   {"N", Arithmetic::software}, {"n", Arithmetic::software},
      {"0", Arithmetic::software},  {"1", Arithmetic::software}, {"no", Arithmetic::software},
      {" Y", Arithmetic::software},
  };
  for (const Row& row : rows) {
    // The null row needs its own text, since a null pointer must not be appended to a std::string.
    // The quotes make the empty value and the leading blank visible.
    SCOPED_TRACE(row.value == nullptr ? "unset" : std::string("\"") + row.value + "\"");
    EXPECT_EQ(fp::arithmetic_for(row.value), row.arithmetic);
  }
}

TEST(ArithmeticChoice, WithoutAUnitOnlyYChoosesIt) {
  // With false as the second argument the unset variable changes sides: it gives software here and
  // the unit in the test above. An explicit Y still gets the unit.
  EXPECT_EQ(fp::arithmetic_for(nullptr, false), Arithmetic::software);
  for (const char* value : {"Y", "y", "yes"})
    EXPECT_EQ(fp::arithmetic_for(value, false), Arithmetic::unit) << value;
  for (const char* value : {"", "N", "n", "0"})
    EXPECT_EQ(fp::arithmetic_for(value, false), Arithmetic::software) << value;
}

using ArithmeticStartUp = FaultTrap;

// The fixture matters for its TearDown, which selects the unit again whatever the last row left
// selected.
TEST_F(ArithmeticStartUp, ReadsTheVariable87) {
  const char* outer = std::getenv("87");
  // Copied before the loop changes the environment, because the pointer from std::getenv may no
  // longer be valid after that. Later on, outer is only compared with null.
  const std::string kept = outer != nullptr ? outer : "";
  struct Row {
    const char* value;
    Arithmetic arithmetic;
  };
  // The rows alternate between the arithmetics, so a start-up that left the previous selection in
  // place would fail at the next row.
  for (const Row& row : {Row{"N", Arithmetic::software}, Row{"y", Arithmetic::unit},
                         Row{"", Arithmetic::software}, Row{nullptr, Arithmetic::unit}}) {
    SCOPED_TRACE(row.value == nullptr ? "unset" : row.value);
    // A platform that cannot hold an empty value would leave the variable unset and so test a
    // different rule; the row is noted and skipped instead.
    if (!testing_support::set_environment("87", row.value)) {
      std::cout << "[   NOTE   ] 87=\"" << row.value << "\" cannot be set on this platform\n";
      continue;
    }
    // Called again for each row, so it has to read the environment afresh every time.
    fp::start_up();
    EXPECT_EQ(fp::selected(), row.arithmetic);
  }
  // Passing null for a variable that was unset removes it again. Restoring an empty string instead
  // would choose the software arithmetic for whatever reads the variable next.
  testing_support::set_environment("87", outer != nullptr ? kept.c_str() : nullptr);
}

TEST(Indefinite, IsTheQuietNaNWithTheSignBitSet) {
  // Only the integer bit and the quiet bit are set in the significand, so the payload is empty.
  EXPECT_EQ(bits_of(fp::indefinite()), (Bits80{0xFFFF, 0xC000'0000'0000'0000}));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(fp::store_float(fp::indefinite())), 0xFFC00000u);
}

// The real abnormal end: its two lines on standard error, nothing else there, status 3.
std::string abnormal_end(const char* text) {
  // The anchors make the pattern cover all of standard error; without them a match in the middle
  // of other output would do. The text goes into the pattern unescaped, so it must not contain
  // characters that are special in a regular expression.
  return std::string("^Floating point error: ") + text + "\\.\nAbnormal program termination\n$";
}

TEST(AbnormalEndDeathTest, ADivisionByZeroEndsTheProcessWithStatus3) {
  // The statement runs in a child process. This suite uses no FaultTrap, because its throwing
  // handler would take the place of the ending that is being tested.
  EXPECT_EXIT(fp::div(fp::load(1.0), fp::load(0.0)), testing::ExitedWithCode(3), abnormal_end("Divide by 0"));
}

TEST(AbnormalEndDeathTest, ZeroOverZeroInTheSoftwareArithmeticIsADivideByZero) {
  // The selection is made inside the statement, so it reaches only the child process and the
  // parent has nothing to restore.
  EXPECT_EXIT(
      {
        fp::select(Arithmetic::software);
        fp::div(fp::load(0.0), fp::load(0.0));
      },
      testing::ExitedWithCode(3), abnormal_end("Divide by 0"));
}

TEST(AbnormalEndDeathTest, EachReportableCodeHasItsText) {
  struct Row {
    Fault code;
    const char* text;
  };
  const Row rows[] = {{Fault::domain, "Domain"},
                      {Fault::zero_divide, "Divide by 0"},
                      {Fault::overflow, "Overflow"},
                      {Fault::stack_fault, "Stack fault"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The fault is raised directly, so the text of each code is tested without depending on an
    // operation that leads to it.
    EXPECT_EXIT(fp::fault(row.code), testing::ExitedWithCode(3), abnormal_end(row.text));
  }
}

TEST(AbnormalEndDeathTest, AHandlerThatReturnsDoesNotSaveTheRun) {
  // The handler is installed in the child only. It returns without throwing, so control comes back
  // to the fault, which must still report and exit instead of letting the multiplication go on.
  EXPECT_EXIT(
      {
        fp::set_fault_handler([](Fault) {});
        fp::mul(kMax, kMax);
      },
      testing::ExitedWithCode(3), abnormal_end("Overflow"));
}

// Standard output is sent to standard error here, so that its held text shows up before the report.
TEST(AbnormalEndDeathTest, HeldStandardOutputIsWrittenBeforeTheReport) {
  // The text has no line feed and is still held when the division faults. The pattern therefore
  // expects the report directly after it on the same line. Zero over zero gives the stack fault
  // here, as the unit is selected.
  EXPECT_EXIT(
      {
        testing_support::output_onto_error();
        streams::start();
        streams::write_out("h1 = 0.000000");
        fp::div(fp::load(0.0), fp::load(0.0));
      },
      testing::ExitedWithCode(3),
      "^h1 = 0\\.000000Floating point error: Stack fault\\.\n"
      "Abnormal program termination\n$");
}

}  // namespace
