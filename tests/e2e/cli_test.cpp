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

enum class Output { usage, version, nothing, standard_report };

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  Output out;
  const char* message;  // a part of the message on standard error; nullptr: nothing there
  int exit_code;
  bool reads_input;
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<CliCase> {};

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
    case Output::usage:
      EXPECT_EQ(run.out.rfind("Usage: shellwall", 0), 0u) << run.out;
      EXPECT_NE(run.out.find("--help"), std::string::npos);
      EXPECT_NE(run.out.find("--version"), std::string::npos);
      EXPECT_EQ(run.out.back(), '\n');
      break;
    case Output::version: EXPECT_EQ(run.out, e2e::text("shellwall " SHELLWALL_VERSION "\n")); break;
    case Output::nothing: EXPECT_EQ(run.out, ""); break;
    case Output::standard_report: EXPECT_EQ(run.out, e2e::text(e2e::kStandardReport)); break;
  }
  if (c.message != nullptr) {
    EXPECT_EQ(run.err.rfind("shellwall: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
  } else {
    EXPECT_EQ(run.err, "");
  }
  if (c.reads_input) {
    EXPECT_GT(consumed, 0);
  } else {
    EXPECT_EQ(consumed, 0) << "the program read standard input";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        CliCase{"Help", {"--help"}, Output::usage, nullptr, 0, false},
        CliCase{"Version", {"--version"}, Output::version, nullptr, 0, false},
        CliCase{"UnknownOption", {"--verbose"}, Output::nothing, "'--verbose'", 2, false},
        CliCase{"PrefixOfAnOption", {"--vers"}, Output::nothing, "'--vers'", 2, false},
        CliCase{"LongerThanAnOption", {"--helpful"}, Output::nothing, "'--helpful'", 2, false},
        CliCase{"KeyGivenAsArgument", {"1"}, Output::nothing, "'1'", 2, false},
        CliCase{"EmptyArgument", {""}, Output::nothing, "Usage: shellwall", 2, false},
        CliCase{"TwoValidOptions", {"--help", "--version"}, Output::nothing, "Usage: shellwall", 2, false},
        CliCase{"OptionTwice", {"--version", "--version"}, Output::nothing, "Usage: shellwall", 2, false},
        CliCase{"NoArgumentsIsTheOrdinaryRun", {}, Output::standard_report, nullptr, 0, true}),
    [](const testing::TestParamInfo<CliCase>& info) { return std::string(info.param.name); });

}  // namespace
