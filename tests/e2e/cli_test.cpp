// The command line: --help and --version answer and end, anything else is refused, and no
// argument at all is the ordinary run. Standard input is a file holding a key and values, so that
// its read position afterwards tells whether the program read any of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// What standard output must hold: usage is compared at its two ends only, the other three in full.
enum class Output { usage, version, nothing, standard_report };

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  Output out;
  const char* complaint;  // the first line on standard error, "shellwall: " and this; nullptr: nothing
  int exit_code;
  bool reads_input;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<CliCase> {};

// Every line of the usage at most 79 columns, so that an 80-column terminal or console never
// wraps one, mid-word, on its own (the platform's line end not counted).
void expect_fits_80_columns(const std::string& out) {
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::size_t length = end - start;
    if (length > 0 && out[end - 1] == '\r') --length;
    EXPECT_LE(length, 79u) << out.substr(start, length);
    start = end + 1;
  }
}

TEST_P(CommandLine, AnswersAsDocumented) {
  const CliCase& c = GetParam();
  char path[] = "/tmp/shellwall-cli-XXXXXX";
  int input = mkstemp(path);
  ASSERT_GE(input, 0);
  unlink(path);
  const std::string typed = "1 2.1 500 0.3 1\n";
  ASSERT_EQ(write(input, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_EQ(lseek(input, 0, SEEK_SET), 0);

  e2e::Launch launch;
  launch.args = c.args;
  launch.in_child = [input] { dup2(input, 0); };
  e2e::Outcome run = e2e::run(launch);
  off_t consumed = lseek(input, 0, SEEK_CUR);
  close(input);

  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, c.exit_code);
  switch (c.out) {
    case Output::usage: {
      const std::string first = e2e::text(e2e::kUsageFirstLine);
      const std::string end = e2e::text(e2e::kUsageEnd);
      EXPECT_EQ(run.out.substr(0, first.size()), first) << run.out;
      ASSERT_GE(run.out.size(), end.size()) << run.out;
      EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end) << run.out;
      expect_fits_80_columns(run.out);
      break;
    }
    case Output::version: EXPECT_EQ(run.out, e2e::text("shellwall " SHELLWALL_VERSION "\n")); break;
    case Output::nothing: EXPECT_EQ(run.out, ""); break;
    case Output::standard_report: EXPECT_EQ(run.out, e2e::text(e2e::kStandardReport)); break;
  }
  if (c.complaint != nullptr) {
    EXPECT_EQ(run.err, e2e::text("shellwall: " + std::string(c.complaint) +
                                 "\nTry 'shellwall --help' for more information.\n"));
  } else {
    EXPECT_EQ(run.err, "");
  }
  if (c.reads_input) {
    EXPECT_GT(consumed, 0);
  } else {
    EXPECT_EQ(consumed, 0) << "the program read standard input";
  }
}

// "/?" asks for the usage where the platform's programs take it so (Windows); elsewhere it is an
// argument like any other.
const CliCase kSlashQuestionMark =
    e2e::kSlashAsksForUsage
        ? CliCase{"SlashQuestionMark", {"/?"}, Output::usage, nullptr, 0, false}
        : CliCase{"SlashQuestionMark", {"/?"}, Output::nothing, "unknown argument '/?'", 2, false};

// Two or more arguments are expected to be refused for their number, even when each is valid or
// the first is unknown. "--vers" and "--helpful" pin whole-word matching, and "" counts as an
// argument, not as none. The names become parts of test names, so they must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        CliCase{"Help", {"--help"}, Output::usage, nullptr, 0, false}, kSlashQuestionMark,
        CliCase{
            "SlashQuestionMarkAndMore", {"/?", "--help"}, Output::nothing, "too many arguments", 2, false},
        CliCase{"SlashQuestionMarkPrefix", {"/?x"}, Output::nothing, "unknown argument '/?x'", 2, false},
        CliCase{"Version", {"--version"}, Output::version, nullptr, 0, false},
        CliCase{"UnknownOption", {"--verbose"}, Output::nothing, "unknown argument '--verbose'", 2, false},
        CliCase{"PrefixOfAnOption", {"--vers"}, Output::nothing, "unknown argument '--vers'", 2, false},
        CliCase{"OptionAndMore", {"--helpful"}, Output::nothing, "unknown argument '--helpful'", 2, false},
        CliCase{"KeyGivenAsArgument", {"1"}, Output::nothing, "unknown argument '1'", 2, false},
        CliCase{"EmptyArgument", {""}, Output::nothing, "unknown argument ''", 2, false},
        CliCase{"TwoValidOptions", {"--help", "--version"}, Output::nothing, "too many arguments", 2, false},
        CliCase{"OptionTwice", {"--version", "--version"}, Output::nothing, "too many arguments", 2, false},
        CliCase{"ThreeArguments", {"a", "b", "c"}, Output::nothing, "too many arguments", 2, false},
        CliCase{"NoArgumentsIsTheOrdinaryRun", {}, Output::standard_report, nullptr, 0, true}),
    [](const testing::TestParamInfo<CliCase>& info) { return std::string(info.param.name); });

struct FullDiskCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// What could not be written is never reported as success: status 1 and the cause, once.
TEST_P(FullDisk, EndsWithStatusOneAndTheCause) {
  e2e::Launch launch;
  launch.args = GetParam().args;
  launch.input = GetParam().input;
  launch.in_child = [] {
    // /dev/full opens like any device, but each write to it fails with ENOSPC. Status 125 keeps a
    // failed setup apart from the 1 that the test expects.
    int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(125);
  };
  e2e::Outcome run = e2e::run(launch);
  ASSERT_FALSE(run.timed_out);
  // Checked apart from the status, so that death by a signal shows as such.
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 1);
  // Comparing the full text also catches a cause reported twice, for instance at a write and again
  // at the final flush.
  EXPECT_EQ(run.err, e2e::text("shellwall: standard output: " + std::string(e2e::kDiskFullText) + "\n"));
}

// Both options and two ordinary runs are covered, because a short text may stay in a buffer and
// fail only when flushed at the end.
INSTANTIATE_TEST_SUITE_P(StandardOutputOnDevFull, FullDisk,
                         testing::Values(FullDiskCase{"Help", {"--help"}, ""},
                                         FullDiskCase{"Version", {"--version"}, ""},
                                         FullDiskCase{"TheRunWithTheKeyOne", {}, "1"},
                                         FullDiskCase{"TheRunWithTypedValues", {}, "y2.1 500 0.3 1\n"}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
