// Arithmetic faults end to end: what each stream receives and how the run ends, on both
// arithmetics (the floating-point unit by default, the software arithmetic with 87=N).

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "pipe_support.h"

namespace {

using e2e::pipes::blocks;
using e2e::pipes::depth_and_strength;
using e2e::pipes::dialogue_report;
using e2e::pipes::fault_report;
using e2e::pipes::kDialoguePrompts;
using e2e::pipes::kStandardValues;
using e2e::pipes::Report;
using e2e::pipes::stability;

// Feeds the program input that makes its arithmetic fail and compares both output streams and the
// way the run ends with a table of expectations. Each row of the table becomes two parameters, one
// per arithmetic, and two tests take each parameter: one collects standard output through a pipe,
// the other from a file. A smaller second suite keeps the input fixed and varies only the
// environment entry 87, telling the arithmetics apart by the fault they report. Expected texts are
// held with line feeds and go through e2e::text() just before they are compared.
struct Expected {
  std::string out;
  std::string err;
  int status;
};

struct FaultCase {
  const char* name;
  std::string input;
  Expected unit;
  std::optional<Expected> software;  // none: as with the unit
};
constexpr std::nullopt_t kSameOnBoth = std::nullopt;

const std::string kDomain = "pow: DOMAIN error\n";
const std::string kOverflow = "pow: OVERFLOW error\n";

std::string times(const std::string& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

// The blocks before each fault; the depth-6000 row is never printed whole.
constexpr Report kYieldLimit37_5{
    {{"0.000000", "0.000000"}, {"0.005172", "0.002125"}, {"0.030000", "0.004423"}, {}}};
// In these tables h1 fits 0.09375 * q / (Y - 0.625 * q), with Y the typed yield limit and q = 2,
// 10 and 60 at depths 200, 1000 and 6000. For Y = 30 and q = 10 that is 0.9375 / 23.75 = 0.039474.
// At q = 60 it is 5.625 / (30 - 37.5) = -0.75, the strength printed before the power fails.
constexpr Report kYieldLimit30{
    {{"0.000000", "0.000000"}, {"0.006522", "0.002136"}, {"0.039474", "0.004561"}, {}}};
// At q = 60 the denominator is 37.4 - 37.5 = -0.1, so h1 is about -56.25. So close to the pole
// small rounding errors are magnified, hence the expected digits -56.250862.
constexpr Report kYieldLimit37_4{
    {{"0.000000", "0.000000"}, {"0.005187", "0.002125"}, {"0.030096", "0.004424"}, {}}};
// A zero diameter makes the numerator of h1 zero, so these rows print as zero while the
// denominator is not. At depth 6000 the denominator 37.5 - 0.625 * 60 vanishes too, which makes
// 0/0.
constexpr Report kZeroDiameter{
    {{"0.000000", "0.000000"}, {"0.000000", "0.000000"}, {"0.000000", "0.000000"}, {}}};

// The standard h1 with another h2 at every depth.
Report with_h2(const char* at_depth_0, const char* elsewhere) {
  Report r = kStandardValues;
  // Depth 0 has its own argument because a negative modulus still gives 0.000000 there and fails
  // only at the three deeper rows, hence three DOMAIN lines for four blocks. A typed NaN fails at
  // all four.
  r[0].h2 = at_depth_0;
  for (int i = 1; i < 4; ++i) r[i].h2 = elsewhere;
  return r;
}

// e = 1e-40, a subnormal: E = 10^-35 leaves the quotient of the stability half huge but finite.
constexpr Report kSubnormalModulus{{{"0.000000", "0.000000"},
                                    {"0.000160", "27823274196992.000000"},
                                    {"0.000801", "53101608304640.000000"},
                                    {"0.004941", "110515749650432.000000"}}};

// Output that stops after the strength line of depth 0, for faults in the stability half. It has
// to be defined before kFaultCases, whose initializers copy it.
const std::string kFirstDepthStrength = kDialoguePrompts + depth_and_strength(0, "0.000000");

// The letter y answers the first prompt, and the numbers behind it are modulus, yield limit,
// diameter and length, in that order; a line may stop early. Rows with a fault report expect
// status 3 and output cut off at the fault, while rows with only pow messages or none expect
// status 0. The modulus is scaled by 10^5: 4e33 becomes 4e38, above the largest float of about
// 3.4e38.
const FaultCase kFaultCases[] = {
    {"ZeroDenominatorOfH1AtDepth6000",
     "y2.06 37.5\n",
     {kDialoguePrompts + blocks(kYieldLimit37_5, 3), fault_report("Divide by 0"), 3},
     kSameOnBoth},
    {"ZeroOverZeroOfH1AtDepth6000",
     "y2.06 37.5 0\n",
     {kDialoguePrompts + blocks(kZeroDiameter, 3), fault_report("Stack fault"), 3},
     Expected{kDialoguePrompts + blocks(kZeroDiameter, 3), fault_report("Divide by 0"), 3}},
    {"ZeroModulusIsZeroOverZeroInTheStabilityHalf",
     "y0\n",
     {kFirstDepthStrength, fault_report("Stack fault"), 3},
     Expected{kFirstDepthStrength, fault_report("Divide by 0"), 3}},
    {"ZeroYieldLimitIsZeroOverZeroBeforeAnyLine",
     "y2.06 0\n",
     {kDialoguePrompts, fault_report("Stack fault"), 3},
     Expected{kDialoguePrompts, fault_report("Divide by 0"), 3}},
    {"NegativeInnerBaseAtDepth6000",
     "y2.06 30\n",
     {kDialoguePrompts + blocks(kYieldLimit30, 3) + depth_and_strength(3, "-0.750000") + stability("-NAN"),
      kDomain + kOverflow, 0},
     Expected{kDialoguePrompts + blocks(kYieldLimit30, 3) + depth_and_strength(3, "-0.750000"),
              kDomain + fault_report("Domain"), 3}},
    {"YieldLimitJustBelowThePoleOfDepth6000",
     "y2.06 37.4\n",
     {kDialoguePrompts + blocks(kYieldLimit37_4, 3) + depth_and_strength(3, "-56.250862") + stability("-NAN"),
      kDomain + kOverflow, 0},
     Expected{kDialoguePrompts + blocks(kYieldLimit37_4, 3) + depth_and_strength(3, "-56.250862"),
              kDomain + fault_report("Domain"), 3}},
    {"NegativeModulusIsADomainErrorOfTheOuterPower",
     "y-2.06\n",
     {dialogue_report(with_h2("0.000000", "-NAN")), times(kDomain, 3), 0},
     kSameOnBoth},
    {"ModulusTooLargeForFloatOverflowsAtTheStoreOfE",
     "y4e33\n",
     {kDialoguePrompts, fault_report("Overflow"), 3},
     kSameOnBoth},
    {"InfiniteDiameterIsZeroTimesInfinityInH1",
     "y2.06 1176 +INF\n",
     {kDialoguePrompts, fault_report("Stack fault"), 3},
     Expected{kDialoguePrompts, fault_report("Domain"), 3}},
    {"InfiniteLengthIsZeroTimesInfinityInTheStabilityHalf",
     "y2.06 1176 0.15 +INF\n",
     {kFirstDepthStrength, fault_report("Stack fault"), 3},
     Expected{kFirstDepthStrength, fault_report("Domain"), 3}},
    {"TypedNanModulusReachesThePowerRoutine",
     "y+NAN\n",
     {dialogue_report(with_h2("-NAN", "-NAN")), times(kOverflow, 4), 0},
     Expected{kDialoguePrompts, fault_report("Domain"), 3}},
    {"ReaderScalingBeyondTheExtendedRangeOverflows",
     "y2e4932\n",
     {"Use Standart!(1 - Y):\nEnter Material Parametr's:\nE * 10^5 (mPa):", fault_report("Overflow"), 3},
     kSameOnBoth},
    {"InfiniteModulusMakesEveryH2Zero",
     "y+INF\n",
     {dialogue_report(with_h2("0.000000", "0.000000")), "", 0},
     kSameOnBoth},
    // The software arithmetic's reader turns values below 2^-126 into zero: then E = 0.
    {"SubnormalModulusIsKeptOnlyByTheUnit",
     "y1e-40\n",
     {dialogue_report(kSubnormalModulus), "", 0},
     Expected{kFirstDepthStrength, fault_report("Divide by 0"), 3}},
};

enum class Arithmetic { unit, software };

struct FaultRun {
  const FaultCase* c;
  Arithmetic arithmetic;
  const Expected& expected() const {
    // Falls back to the unit's expectation when the row has none for the software arithmetic. The
    // reference points into the static table, so it outlives the parameter it was asked through.
    return arithmetic == Arithmetic::software && c->software ? *c->software : c->unit;
  }
  std::vector<std::string> env() const {
    // No entry is enough for the unit, since the harness drops an inherited 87.
    return arithmetic == Arithmetic::software ? std::vector<std::string>{"87=N"} : std::vector<std::string>{};
  }
};

void PrintTo(const FaultRun& run, std::ostream* os) {
  *os << run.c->name << (run.arithmetic == Arithmetic::unit ? " (unit)" : " (software)");
}

std::vector<FaultRun> both_arithmetics() {
  std::vector<FaultRun> runs;
  // Iterates by reference because each run keeps the address of its row; a copy would be gone
  // after its turn.
  for (const FaultCase& c : kFaultCases) {
    runs.push_back({&c, Arithmetic::unit});
    runs.push_back({&c, Arithmetic::software});
  }
  return runs;
}

// GoogleTest accepts only letters, digits and underscores here and wants unique names, so the
// suffix separates the two runs of a row and PrintTo's form with parentheses would not do.
std::string run_name(const testing::TestParamInfo<FaultRun>& info) {
  return std::string(info.param.c->name) +
         (info.param.arithmetic == Arithmetic::unit ? "_Unit" : "_Software");
}

class PipeFault : public testing::TestWithParam<FaultRun> {};

TEST_P(PipeFault, ThroughPipes) {
  const Expected& want = GetParam().expected();
  e2e::Outcome run = e2e::run(GetParam().c->input, GetParam().env());
  EXPECT_EQ(run.out, e2e::text(want.out));
  EXPECT_EQ(run.err, e2e::text(want.err));
  EXPECT_EQ(run.exit_code, want.status);
  // A zero signal together with the exit code shows that the program ended by itself, even after a
  // fault.
  EXPECT_EQ(run.signal, 0);
  EXPECT_FALSE(run.timed_out);
}

// At an abnormal end the buffered standard output is written out first: a file receives exactly
// what the console would have shown.
TEST_P(PipeFault, StandardOutputToAFile) {
  const Expected& want = GetParam().expected();
  e2e::pipes::TempFile file;
  e2e::Launch launch;
  launch.input = GetParam().c->input;
  launch.env = GetParam().env();
  // Runs after the harness has put its pipe on descriptor 1, so the file replaces that pipe. The
  // captured file must live until run() returns.
  launch.in_child = [&file] { e2e::pipes::onto_stdout(file); };
  e2e::Outcome run = e2e::run(launch);
  EXPECT_EQ(file.contents(), e2e::text(want.out));
  EXPECT_EQ(run.err, e2e::text(want.err));
  EXPECT_EQ(run.exit_code, want.status);
  EXPECT_FALSE(run.timed_out);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeFault, testing::ValuesIn(both_arithmetics()), run_name);

// The variable "87" chooses the arithmetic: "e" = 0 is 0/0, a stack fault on the unit and a division
// by zero in the software arithmetic.
struct ArithmeticChoice {
  const char* name;
  std::vector<std::string> env;
  const char* fault;
};

// gtest shows a case by its name (in test listings and failures) rather than by its bytes.
void PrintTo(const ArithmeticChoice& c, std::ostream* os) { *os << c.name; }

// Among these values only those that start with y or Y leave the unit in use; an empty value
// already counts as a choice of the software arithmetic.
const ArithmeticChoice kArithmeticChoices[] = {
    {"UnsetIsTheUnit", {}, "Stack fault"},
    {"UpperYIsTheUnit", {"87=Y"}, "Stack fault"},
    {"YesIsTheUnit", {"87=yes"}, "Stack fault"},
    {"UpperNIsSoftware", {"87=N"}, "Divide by 0"},
    {"EmptyIsSoftware", {"87="}, "Divide by 0"},
    {"ZeroIsSoftware", {"87=0"}, "Divide by 0"},
    {"OtherLetterIsSoftware", {"87=x"}, "Divide by 0"},
};

class Variable87 : public testing::TestWithParam<ArithmeticChoice> {};

TEST_P(Variable87, ChoosesTheArithmetic) {
  // A zero modulus stops both arithmetics at the same place with the same status, so the wording
  // of the fault is the only difference left to check.
  e2e::Outcome run = e2e::run("y0\n", GetParam().env);
  EXPECT_EQ(run.out, e2e::text(kFirstDepthStrength));
  EXPECT_EQ(run.err, e2e::text(fault_report(GetParam().fault)));
  EXPECT_EQ(run.exit_code, 3);
}

INSTANTIATE_TEST_SUITE_P(Values, Variable87, testing::ValuesIn(kArithmeticChoices),
                         [](const testing::TestParamInfo<ArithmeticChoice>& info) {
                           return info.param.name;
                         });

}  // namespace
