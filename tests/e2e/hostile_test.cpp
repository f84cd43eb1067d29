// Hostile surroundings and hostile input: every run ends, by itself and not by a signal, as a
// failed read or write lets it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "bulk_input.h"
#include "harness.h"
#include "pipe_support.h"

namespace {

using namespace std::string_literals;
using e2e::pipes::dialogue_report;
using e2e::pipes::fault_report;
using e2e::pipes::kDialoguePrompts;
using e2e::pipes::kModulus2;
using e2e::pipes::kStandardValues;
using e2e::pipes::kTypedValues;
using e2e::pipes::Report;

constexpr int kEndsWithinMs = 3000;  // catches a hang or a busy loop, nothing slower

// In the child, before exec: descriptor fd onto path.
void reopen(int fd, const char* path, int flags) {
  int opened = open(path, flags);
  if (opened < 0) _exit(125);
  if (opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

void close_fd(int fd) { close(fd); }

// Standard output onto a pipe whose read end is already closed.
void pipe_without_reader() {
  int ends[2];
  if (pipe(ends) != 0) _exit(125);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
}

struct HostileCase {
  const char* name;
  std::string input;
  std::function<void()> setup;  // in the child
  std::string out;              // what the harness's pipe on standard output receives
  std::string err;
  int status;
  bool closes_input_and_output = false;  // meaningful only where closed descriptors stay closed
  bool closes_output = false;            // meaningful only where a closed standard output stays closed
};

// gtest shows a case by its name (in test listings and failures) rather than by its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const std::string kStandardDialogue = dialogue_report(kStandardValues);
const std::string kThreeBlocksOfYieldLimit37_5 =
    kDialoguePrompts +
    e2e::pipes::blocks({{{"0.000000", "0.000000"}, {"0.005172", "0.002125"}, {"0.030000", "0.004423"}, {}}},
                       3);

// Input that cannot be read is the end of input: the key is not 1 and every value keeps its
// standard value. Output that cannot be written is dropped and the run goes on to its end, where
// its status 1 and a line on standard error say that the report was lost (quietly when the reader
// has gone away).
const HostileCase kHostileCases[] = {
    {"StandardInputClosed", "", [] { close_fd(0); }, kStandardDialogue, "", 0},
    {"StandardInputIsDevNull", "", [] { reopen(0, "/dev/null", O_RDONLY); }, kStandardDialogue, "", 0},
    {"StandardInputIsADirectory", "", [] { reopen(0, "/", O_RDONLY | O_DIRECTORY); }, kStandardDialogue, "",
     0},
    {"StandardOutputClosed", "1", [] { close_fd(1); }, "",
     std::string("shellwall: standard output: ") + e2e::kInvalidHandleText + "\n", 1, false, true},
    {"StandardOutputIsAPipeWithoutReader", "1", pipe_without_reader, "", "", 1},
    {"StandardOutputIsDevFull", "1", [] { reopen(1, "/dev/full", O_WRONLY); }, "",
     std::string("shellwall: standard output: ") + e2e::kDiskFullText + "\n", 1},
    {"StandardInputAndOutputClosed", "",
     [] {
       close_fd(0);
       close_fd(1);
     },
     "", std::string("shellwall: standard output: ") + e2e::kInvalidHandleText + "\n", 1, true},
    // At a fault the buffered output is written out first; its failure must not stop the report.
    {"FaultWithStandardOutputPipeWithoutReader", "y2.06 37.5\n", pipe_without_reader, "",
     fault_report("Divide by 0"), 3},
    {"FaultWithStandardOutputDevFull", "y2.06 37.5\n", [] { reopen(1, "/dev/full", O_WRONLY); }, "",
     fault_report("Divide by 0"), 3},
    {"FaultWithStandardErrorDevFull", "y2.06 37.5\n", [] { reopen(2, "/dev/full", O_WRONLY); },
     kThreeBlocksOfYieldLimit37_5, "", 3},
    {"FaultWithStandardErrorClosed", "y2.06 37.5\n", [] { close_fd(2); }, kThreeBlocksOfYieldLimit37_5, "",
     3},
    {"PowerErrorReportWithStandardErrorClosed", "y-2.06\n", [] { close_fd(2); },
     dialogue_report(
         {{{"0.000000", "0.000000"}, {"0.000160", "-NAN"}, {"0.000801", "-NAN"}, {"0.004941", "-NAN"}}}),
     "", 0},
};

class HostileSurroundings : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileSurroundings, RunEndsAsTheFailedCallsLetIt) {
  const HostileCase& c = GetParam();
  if (c.closes_input_and_output && !e2e::kClosedDescriptorsStayClosed) {
    GTEST_SKIP() << "the emulator takes closed descriptors 0 and 1 for files of its own";
  }
  if (c.closes_output && !e2e::kClosedOutputStaysClosed) {
    GTEST_SKIP() << "the emulator puts /dev/null in place of a closed standard output";
  }
  e2e::Launch launch;
  launch.input = c.input;
  launch.in_child = c.setup;
  launch.timeout_ms = kEndsWithinMs;
  e2e::Outcome run = e2e::run(launch);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, c.status);
  EXPECT_EQ(run.out, e2e::text(c.out));
  EXPECT_EQ(run.err, e2e::text(c.err));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSurroundings, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Input of any size and any bytes: each runs to a normal end with the report of the values read.
struct BadInput {
  const char* name;
  std::string input;
  Report report;  // after the dialogue
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

using e2e::bytes_from;
using e2e::several_mib;

constexpr std::size_t kMillion = 1000000;
const std::string kTyped = "2.1 500 0.3 1\n";

// An infinite modulus makes every h2 zero; so does a zero length.
constexpr Report kZeroH2{
    {{"0.000000", "0.000000"}, {"0.000160", "0.000000"}, {"0.000801", "0.000000"}, {"0.004941", "0.000000"}}};
// An infinite yield limit makes every h1 zero.
constexpr Report kInfiniteYieldLimit{
    {{"0.000000", "0.000000"}, {"0.000000", "0.002082"}, {"0.000000", "0.003964"}, {"0.000000", "0.008118"}}};
// e = 2.1, d = 500, the standard D and L.
constexpr Report kModulus2_1YieldLimit500{
    {{"0.000000", "0.000000"}, {"0.000376", "0.002070"}, {"0.001899", "0.003964"}, {"0.012162", "0.008441"}}};

const BadInput kBadInputs[] = {
    // 18 ones scaled by 10^999982, beyond the largest power of ten: infinity.
    {"MillionSignificantDigitsAreInfinite", "y" + std::string(kMillion, '1') + "\n", kZeroH2},
    {"MillionLeadingZerosAreNotSignificant", "y" + std::string(kMillion, '0') + kTyped, kTypedValues},
    // A million digits after the point, of which only the first 18 count: 2.
    {"MillionDigitsAfterThePointAreDropped", "y2." + std::string(kMillion - 2, '0') + "1\n", kModulus2},
    // 1 divided by 10^1000001, a power beyond the largest one: zero.
    {"MillionZerosAfterThePointGiveZero", "y2.06 1176 0.15 0." + std::string(kMillion, '0') + "1\n", kZeroH2},
    {"ThousandDigitExponentSaturatesToInfinity", "y2.06 1e" + std::string(1000, '9') + "\n",
     kInfiniteYieldLimit},
    {"ThousandDigitNegativeExponentGivesZero", "y2.06 1176 0.15 0.59e-" + std::string(1000, '9') + "\n",
     kZeroH2},
    {"ThousandDigitExponentWithLeadingZeros", "y21e-" + std::string(999, '0') + "1 500 0.3 1\n",
     kTypedValues},
    {"LastValueWithoutALineEnd", "y2.1 500 0.3 1", kTypedValues},
    {"NulKeyLeadsToTheDialogue", "\0"s + kTyped, kTypedValues},
    {"HighByteKeyLeadsToTheDialogue", "\xff" + kTyped, kTypedValues},
    {"NulIsNoWhiteSpace", "y\0"s + kTyped, kStandardValues},
    {"BytesFrom128To255AreNoWhiteSpace", "y" + bytes_from(128, 255) + kTyped, kStandardValues},
    {"HighByteEndsTheValues",
     "y2.1 500\xa0"
     "0.3 1\n",
     kModulus2_1YieldLimit500},
    {"SeveralMiBOfWhiteSpaceBeforeTheValues", "y" + several_mib(" \t\n\v\f\r") + kTyped, kTypedValues},
    {"SeveralMiBOfEveryByteLeftUnread", "y" + kTyped + several_mib(bytes_from(0, 255)), kTypedValues},
};

class HostileInput : public testing::TestWithParam<BadInput> {};

TEST_P(HostileInput, EndsNormallyWithTheReportOfTheValuesRead) {
  e2e::Launch launch;
  launch.input = GetParam().input;
  e2e::Outcome run = e2e::run(launch);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, e2e::text(dialogue_report(GetParam().report)));
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

}  // namespace
