// The standard run and the dialogue end to end, through pipes and into a file.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "harness.h"
#include "pipe_support.h"

namespace {

using e2e::pipes::dialogue_report;
using e2e::pipes::kModulus2;
using e2e::pipes::kStandardValues;
using e2e::pipes::kTypedValues;
using e2e::pipes::Report;

TEST(PipeStandardRun, KeyOneThroughPipesGivesTheConsoleText) {
  e2e::Outcome run = e2e::run("1");
  EXPECT_EQ(run.out, e2e::text(e2e::kStandardReport));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(run.timed_out);
}

TEST(PipeStandardRun, OutputToAFileIsTheSameText) {
  e2e::pipes::TempFile file;
  e2e::Launch launch;
  launch.input = "1";
  launch.in_child = [&file] { e2e::pipes::onto_stdout(file); };
  e2e::Outcome run = e2e::run(launch);
  EXPECT_EQ(file.contents(), e2e::text(e2e::kStandardReport));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

// A file receives the text only at the normal end: not while the program waits for values, nor
// during the final wait.
TEST(PipeStandardRun, OutputToAFileArrivesOnlyAtTheEnd) {
  if (!e2e::pipes::can_see_blocked_reads()) GTEST_SKIP() << "/proc/<pid>/syscall is not readable here";
  e2e::pipes::TempFile file;
  e2e::pipes::HeldInputRun run(file, "y");
  ASSERT_TRUE(run.started());

  ASSERT_TRUE(run.waits_for_input()) << "the first value prompt";
  EXPECT_EQ(file.contents(), "");
  run.send("2.1 500 0.3 1\n");
  ASSERT_TRUE(run.waits_for_input()) << "the final wait";
  EXPECT_EQ(file.contents(), "");
  run.send("x");

  e2e::Outcome outcome = run.finish();
  EXPECT_EQ(file.contents(), e2e::text(dialogue_report(kTypedValues)));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.timed_out);
}

// Typed values, each case named after the rule it shows; every run ends normally.
struct DialogueCase {
  const char* name;
  std::string input;  // the key, then what the values are read from
  std::string out;
  std::string err;
};

// gtest shows a case by its name (in test listings and failures) rather than by its bytes.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

// Thicknesses computed independently from the formulas for these typed values.
constexpr Report kYieldLimit37_6{{{"0.000000", "0.000000"},
                                  {"0.005158", "0.002125"},
                                  {"0.029904", "0.004421"},
                                  {"56.250862", "0.284806"}}};
// e = 1.2, d = 0.3: 2d is below N q at every depth but 0, so the inner power's base is negative.
constexpr Report kYieldLimit0_3{
    {{"0.000000", "0.000000"}, {"-0.197368", "-NAN"}, {"-0.157563", "-NAN"}, {"-0.151210", "-NAN"}}};

std::string repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const std::string kTyped = "2.1 500 0.3 1\n";

const DialogueCase kDialogueCases[] = {
    {"KeyOneSkipsTheDialogue", "1" + kTyped, e2e::kStandardReport, ""},
    {"StandardValuesOnOneLine", "y2.06 1176 0.15 0.59\n", dialogue_report(kStandardValues), ""},
    {"TypedValuesReplaceTheStandardOnes", "y" + kTyped, dialogue_report(kTypedValues), ""},
    {"ValuesOnSeparateLines", "y2.1\n500\n0.3\n1\n", dialogue_report(kTypedValues), ""},
    {"CarriageReturnLineFeedReadsLikeLineFeed", "y2.1\r\n500\r\n0.3\r\n1\r\n", dialogue_report(kTypedValues),
     ""},
    {"CarriageReturnsInsideANumberAreDropped", "y2\r.1 5\r00 0.3 1", dialogue_report(kTypedValues), ""},
    // The stream's first 512-byte block ends after "2.": the number goes on in the next one.
    {"NumberAcrossTheInputBufferBoundary", "y" + std::string(510, ' ') + kTyped,
     dialogue_report(kTypedValues), ""},
    {"TextThatIsNoNumberKeepsAllStandardValues", "yabc " + kTyped, dialogue_report(kStandardValues), ""},
    {"EndOfInputAtTheFirstPromptKeepsAllStandardValues", "y", dialogue_report(kStandardValues), ""},
    {"SecondPointStartsTheNextValue", "y1.2.3\n", dialogue_report(kYieldLimit0_3),
     repeated("pow: DOMAIN error\npow: OVERFLOW error\n", 3)},
    {"DecimalCommaEndsTheNumberAndTheDialogue", "y2,06 500 0.3 1\n", dialogue_report(kModulus2), ""},
    {"YieldLimitJustAboveThePoleOfDepth6000", "y2.06 37.6\n", dialogue_report(kYieldLimit37_6), ""},
    {"CtrlZEndsTheInput",
     "y2.06 37.6\x1a"
     "5 0 0\n",
     dialogue_report(kYieldLimit37_6), ""},
    // Any key but 1 leads to the dialogue (the lower-case y is the key of the cases above).
    {"KeyUpperY", "Y" + kTyped, dialogue_report(kTypedValues), ""},
    {"KeyEnter", "\r" + kTyped, dialogue_report(kTypedValues), ""},
    {"KeyLineFeed", "\n" + kTyped, dialogue_report(kTypedValues), ""},
    {"KeySpace", " " + kTyped, dialogue_report(kTypedValues), ""},
    {"KeyEscape", "\x1b" + kTyped, dialogue_report(kTypedValues), ""},
    {"KeyDigitZero", "0" + kTyped, dialogue_report(kTypedValues), ""},
    {"KeyCtrlC", "\x03" + kTyped, dialogue_report(kTypedValues), ""},
    // The key is read past the stream, so a Ctrl-Z byte there is an ordinary key.
    {"KeyCtrlZ", "\x1a" + kTyped, dialogue_report(kTypedValues), ""},
};

class PipeDialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(PipeDialogue, GivesTheReportOfTheValuesRead) {
  const DialogueCase& c = GetParam();
  e2e::Outcome run = e2e::run(c.input);
  EXPECT_EQ(run.out, e2e::text(c.out));
  EXPECT_EQ(run.err, e2e::text(c.err));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.signal, 0);
  EXPECT_FALSE(run.timed_out);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeDialogue, testing::ValuesIn(kDialogueCases),
                         [](const testing::TestParamInfo<DialogueCase>& info) { return info.param.name; });

}  // namespace
