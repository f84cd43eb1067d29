// The wall thickness formulas: the stored values of the standard set, the printed digits of
// typed sets, which step faults with which code in each arithmetic, and what a NaN leaves behind.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "arith.h"
#include "capture.h"
#include "format.h"
#include "wall.h"

namespace {

using fp::Arithmetic;
using fp::Fault;
using testing_support::CapturedStderr;
using testing_support::fault_of;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float N = 1.25f;
constexpr float n = 0.9f;

// The four values the dialogue may replace, standard unless a case says otherwise.
struct Params {
  float e = 2.06f;
  float d = 1176;
  float D = 0.15f;
  float L = 0.59f;
};

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string printed(float value) {
  char text[number::kFixedMax];
  return std::string(text, number::format_fixed6(value, text));
}

enum class Step { none, modulus, strength, stability };

// One depth of the run, E first: how far it got, what it stored, and what went to standard error.
struct Depth {
  Step faulting_step = Step::none;
  std::optional<Fault> fault;
  float E = 0;
  float h1 = 0;
  float h2 = 0;
  std::string messages;
};

Depth run_depth(const Params& p, std::int16_t H) {
  Depth got;
  CapturedStderr captured;
  got.faulting_step = Step::modulus;
  got.fault = fault_of([&] {
    got.E = wall::modulus(p.e);
    const float q = wall::pressure(H);
    got.faulting_step = Step::strength;
    got.h1 = wall::strength_thickness(q, N, p.D, p.d);
    got.faulting_step = Step::stability;
    got.h2 = wall::stability_thickness(p.D, got.h1, q, N, p.L, n, got.E);
    got.faulting_step = Step::none;
  });
  got.messages = captured.text();
  return got;
}

using Formulas = testing_support::FaultTrap;

TEST_F(Formulas, TheStandardSetGivesTheseStoredValues) {
  struct Row {
    std::int16_t H;
    std::uint32_t h1;
    std::uint32_t h2;
  };
  const Row rows[] = {{0, 0x00000000, 0x00000000},
                      {200, 0x39275C90, 0x3B0890B7},
                      {1000, 0x3A52189F, 0x3B8251D2},
                      {6000, 0x3BA1E5B1, 0x3C079C87}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.H);
    Depth got = run_depth(Params{}, row.H);
    EXPECT_EQ(bits(got.E), 0x48492C00u);  // 206000: the product 205999.994... rounds up
    EXPECT_EQ(bits(got.h1), row.h1);
    EXPECT_EQ(bits(got.h2), row.h2);
    EXPECT_EQ(got.messages, "");
  }
}

TEST_F(Formulas, ThePressureIsTheIntegerQuotientOfTheDepth) {
  EXPECT_EQ(wall::pressure(0), 0.0f);
  EXPECT_EQ(wall::pressure(6000), 60.0f);
  EXPECT_EQ(wall::pressure(-250), -2.0f);  // truncated toward zero
  EXPECT_EQ(wall::pressure(199), 1.0f);
}

TEST_F(Formulas, TheModulusIsTheExactProductRoundedOnce) {
  EXPECT_EQ(wall::modulus(2.1f), 209999.984375f);      // 10^5 times the float 2.1, rounded down
  EXPECT_EQ(wall::modulus(0x1p-149f), 0x1.86ap-133f);  // on the unit a subnormal, never zero
  EXPECT_EQ(wall::modulus(kInf), kInf);
}

struct PrintedCase {
  const char* rule;
  Params p;
  std::int16_t H;
  const char* h1;
  const char* h2;
};

const std::vector<PrintedCase>& printed_cases() {
  const Params typed{.e = 2.1f, .d = 500, .D = 0.3f, .L = 1};
  static const std::vector<PrintedCase> cases = {
      {"typed set at 200", typed, 200, "0.000752", "0.003874"},
      {"typed set at 1000", typed, 1000, "0.003797", "0.007420"},
      {"typed set at 6000", typed, 6000, "0.024324", "0.015801"},
      {"d 30 at 200", {.d = 30}, 200, "0.006522", "0.002136"},
      {"d 30 at 1000", {.d = 30}, 1000, "0.039474", "0.004561"},
      {"d 37.5 at 0", {.d = 37.5f}, 0, "0.000000", "0.000000"},
      {"d 37.5 at 200", {.d = 37.5f}, 200, "0.005172", "0.002125"},
      {"d 37.5 at 1000", {.d = 37.5f}, 1000, "0.030000", "0.004423"},
      {"d 37.6 at 6000 needs extended intermediates", {.d = 37.6f}, 6000, "56.250862", "0.284806"},
      {"D 0 at 200", {.D = 0}, 200, "0.000000", "0.000000"},
      {"D 0 at 6000", {.D = 0}, 6000, "0.000000", "0.000000"},
      {"L 0 at 1000 leaves h1 standard", {.L = 0}, 1000, "0.000801", "0.000000"},
      {"L 0 at 6000 leaves h1 standard", {.L = 0}, 6000, "0.004941", "0.000000"},
      {"infinite e at 1000 gives h2 0", {.e = kInf}, 1000, "0.000801", "0.000000"},
  };
  return cases;
}

TEST_F(Formulas, TypedSetsPrintTheseDigitsWithoutAFault) {
  for (const PrintedCase& row : printed_cases()) {
    SCOPED_TRACE(row.rule);
    Depth got = run_depth(row.p, row.H);
    EXPECT_EQ(got.fault, std::nullopt);
    EXPECT_EQ(printed(got.h1), row.h1);
    EXPECT_EQ(printed(got.h2), row.h2);
    EXPECT_EQ(got.messages, "");
  }
}

// Zeros of a sign the printout hides, and bases that must not be taken for errors.
TEST_F(Formulas, ZeroResultsCarryTheirSign) {
  Depth negative_e = run_depth({.e = -2.06f}, 0);  // the outer base is -0
  EXPECT_EQ(bits(negative_e.E), 0xC8492C00u);
  EXPECT_EQ(bits(negative_e.h2), 0x00000000u);
  EXPECT_EQ(negative_e.messages, "");
  for (std::int16_t H : {0, 200, 1000, 6000}) {
    SCOPED_TRACE(H);
    EXPECT_EQ(bits(run_depth({.e = kInf}, H).h2), 0x00000000u);
    EXPECT_EQ(bits(run_depth({.D = 0}, H).h1), 0x00000000u);
    EXPECT_EQ(run_depth({.d = kInf}, H).h1, 0.0f);  // a zero of either sign will do
  }
  EXPECT_EQ(bits(run_depth({.d = -1176}, 0).h1), 0x80000000u);   // +0 over a negative divisor
  EXPECT_EQ(bits(run_depth({.D = -0.15f}, 0).h1), 0x80000000u);  // 0 times a negative D
}

// The negative quiet NaN of the power routine's DOMAIN error, as stored to binary32.
constexpr std::uint32_t kDomainNanFloat = 0xFFC02400;  // from binary64 FFF8048000000000

TEST_F(Formulas, ANegativeEGivesADomainErrorOfTheOuterPowerInBothArithmetics) {
  for (Arithmetic arithmetic : {Arithmetic::unit, Arithmetic::software}) {
    SCOPED_TRACE(testing_support::arithmetic_name(arithmetic));
    fp::select(arithmetic);
    Depth got = run_depth({.e = -2.06f}, 200);
    EXPECT_EQ(got.fault, std::nullopt);
    EXPECT_EQ(bits(got.h1), 0x39275C90u);
    EXPECT_EQ(bits(got.h2), kDomainNanFloat);
    EXPECT_EQ(got.messages, "pow: DOMAIN error\n");
  }
}

struct FaultCase {
  const char* rule;
  Params p;
  std::int16_t H;
  Step step;
  Fault unit;
  Fault software;
};

const std::vector<FaultCase>& fault_cases() {
  const float just_above_37_5 = std::nextafter(37.5f, kInf);
  static const std::vector<FaultCase> cases = {
      {"e 4e33: the store of E overflows", {.e = 4e33f}, 0, Step::modulus, Fault::overflow, Fault::overflow},
      {"e -4e33: likewise", {.e = -4e33f}, 0, Step::modulus, Fault::overflow, Fault::overflow},
      {"infinite D at 0: 0 times inf in the numerator",
       {.D = kInf},
       0,
       Step::strength,
       Fault::stack_fault,
       Fault::domain},
      {"d 37.5 at 6000: the denominator is 0",
       {.d = 37.5f},
       6000,
       Step::strength,
       Fault::zero_divide,
       Fault::zero_divide},
      {"d 1.25 at 200: the denominator is 0",
       {.d = 1.25f},
       200,
       Step::strength,
       Fault::zero_divide,
       Fault::zero_divide},
      {"d 0 at 0: 0 over 0", {.d = 0}, 0, Step::strength, Fault::stack_fault, Fault::zero_divide},
      {"D 0 and d 6.25 at 1000: 0 over 0",
       {.d = 6.25f, .D = 0},
       1000,
       Step::strength,
       Fault::stack_fault,
       Fault::zero_divide},
      {"h1 too large for binary32",
       {.d = just_above_37_5, .D = 1e35f},
       6000,
       Step::strength,
       Fault::overflow,
       Fault::overflow},
      {"e 0 at 0: 0 over 0 in the stability half",
       {.e = 0},
       0,
       Step::stability,
       Fault::stack_fault,
       Fault::zero_divide},
      {"e 0 at 200: a nonzero quotient over 0",
       {.e = 0},
       200,
       Step::stability,
       Fault::zero_divide,
       Fault::zero_divide},
      {"infinite L at 0: 0 times inf in the coefficient product",
       {.L = kInf},
       0,
       Step::stability,
       Fault::stack_fault,
       Fault::domain},
      {"h2 too large for binary32",
       {.e = 1e-40f, .D = 3e38f, .L = 3e38f},
       6000,
       Step::stability,
       Fault::overflow,
       Fault::overflow},
  };
  return cases;
}

TEST_F(Formulas, FaultingSetsFaultAtThisStepWithThisCode) {
  for (const FaultCase& row : fault_cases()) {
    for (Arithmetic arithmetic : {Arithmetic::unit, Arithmetic::software}) {
      SCOPED_TRACE(std::string(row.rule) + ", " + testing_support::arithmetic_name(arithmetic));
      fp::select(arithmetic);
      Depth got = run_depth(row.p, row.H);
      EXPECT_EQ(got.faulting_step, row.step);
      EXPECT_EQ(got.fault, arithmetic == Arithmetic::unit ? row.unit : row.software);
    }
  }
}

// d 30 at 6000: h1 = -0.75, so the inner base is below zero and the inner power gives its NaN.
TEST_F(Formulas, TheInnerPowersNaNPassesOnTheUnitToTheOuterPower) {
  Depth got = run_depth({.d = 30}, 6000);
  EXPECT_EQ(got.fault, std::nullopt);
  EXPECT_EQ(printed(got.h1), "-0.750000");
  EXPECT_EQ(got.messages, "pow: DOMAIN error\npow: OVERFLOW error\n");
  EXPECT_EQ(bits(got.h2), kDomainNanFloat);  // the very NaN, its sign bit set
}

// The product that takes the inner power's result comes after that power has reported.
TEST_F(Formulas, TheInnerPowersNaNEndsTheSoftwareArithmeticAtTheProduct) {
  fp::select(Arithmetic::software);
  Depth got = run_depth({.d = 30}, 6000);
  EXPECT_EQ(got.faulting_step, Step::stability);
  EXPECT_EQ(got.fault, Fault::domain);
  EXPECT_EQ(got.messages, "pow: DOMAIN error\n");
}

// The inner power comes before the coefficient product: its report is out when 0 times inf
// faults.
TEST_F(Formulas, TheInnerPowerReportsBeforeTheCoefficientProductFaults) {
  for (Arithmetic arithmetic : {Arithmetic::unit, Arithmetic::software}) {
    SCOPED_TRACE(testing_support::arithmetic_name(arithmetic));
    fp::select(arithmetic);
    Depth got = run_depth({.D = -0.15f, .L = kInf}, 0);
    EXPECT_EQ(got.faulting_step, Step::stability);
    EXPECT_EQ(got.fault, arithmetic == Arithmetic::unit ? Fault::stack_fault : Fault::domain);
    EXPECT_EQ(got.messages, "pow: DOMAIN error\n");
  }
}

// A typed "+NAN" is the quiet NaN with the sign bit set.
const float kTypedNan = std::bit_cast<float>(0xFFC00000u);

TEST_F(Formulas, ATypedNaNPassesOnTheUnitAndEachOuterPowerReportsIt) {
  for (std::int16_t H : {0, 200, 6000}) {
    SCOPED_TRACE(H);
    Depth got = run_depth({.e = kTypedNan}, H);
    EXPECT_EQ(got.fault, std::nullopt);
    EXPECT_EQ(bits(got.E), 0xFFC00000u);
    EXPECT_EQ(bits(got.h2), 0xFFC00000u);
    EXPECT_EQ(got.messages, "pow: OVERFLOW error\n");
  }
}

TEST_F(Formulas, ATypedNaNEndsTheSoftwareArithmeticAtTheProductOfE) {
  fp::select(Arithmetic::software);
  Depth got = run_depth({.e = kTypedNan}, 0);
  EXPECT_EQ(got.faulting_step, Step::modulus);
  EXPECT_EQ(got.fault, Fault::domain);
  EXPECT_EQ(got.messages, "");
}

}  // namespace
