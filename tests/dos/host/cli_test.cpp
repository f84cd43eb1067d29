// The command tail in DOSBox: /? and --help give the usage in DOS terms, in lines that fit the
// screen, --version the version, anything else is refused with status 2 as on Linux, in the
// program's DOS name; none of them reads standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbox.h"
#include "reference.h"

namespace {

// Given to every run, including those expected to ignore it, so that input_position can show
// whether any of it was read.
const std::string kInput = "1 2.1 500 0.3 1\n";

// A non-empty tail starts with a space, as DOS passes it; the plain text also serves as the name
// of the run in failure messages.
dos::Run with_tail(const std::string& tail) {
  dos::Run r;
  r.name = tail;
  r.tail = tail.empty() ? "" : " " + tail;
  r.input = kInput;
  return r;
}

TEST(DosCommandTail, AnswersAsOnTheOtherPlatforms) {
  const std::vector<std::string> refused[] = {{"--verbose"}, {"--vers"},      {"1"},
                                              {"/h"},        {"a", "b", "c"}, {"--help", "--version"}};
  std::vector<dos::Run> runs = {with_tail("/?"), with_tail("--help"), with_tail("--version"), with_tail("")};
  for (const auto& words : refused) {
    std::string tail;
    for (const std::string& w : words) tail += (tail.empty() ? "" : " ") + w;
    runs.push_back(with_tail(tail));
  }
  const std::vector<dos::Result> got = dos::run_all(runs);
  for (const dos::Result& r : got) ASSERT_TRUE(r.ran && r.error.empty()) << r.error;

  const dos::Result& slash = got[0];
  const dos::Result& help = got[1];
  EXPECT_EQ(slash.out, help.out);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.input_position, 0) << "the usage read standard input";
  EXPECT_NE(help.out.find("/? | --help | --version"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("SET 87=N"), std::string::npos) << help.out;
  // Each line ends in CR LF and fits the 80-column screen without the cursor wrapping.
  for (std::size_t start = 0; start < help.out.size();) {
    const std::size_t end = help.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line has no line end";
    ASSERT_TRUE(end > start && help.out[end - 1] == '\r') << "a line feed without CR at " << end;
    EXPECT_LE(end - 1 - start, 79u) << help.out.substr(start, end - 1 - start);
    start = end + 1;
  }
  // The program's name as DOS users type it, in the usage and in every message.
  const std::string name = "SHELLWAL";
  EXPECT_EQ(help.out.rfind("Usage: " + name + " [", 0), 0u) << help.out;

  const reference::Outcome version = reference::run({"", {}, {"--version"}});
  EXPECT_EQ(got[2].out, dos::crlf(version.out));
  EXPECT_EQ(got[2].status, 0);
  EXPECT_EQ(got[2].input_position, 0);

  const reference::Outcome standard = reference::run(kInput);
  EXPECT_EQ(got[3].out, dos::crlf(standard.out));
  EXPECT_GT(got[3].input_position, 0);

  for (std::size_t i = 0; i < std::size(refused); ++i) {
    const dos::Result& r = got[4 + i];
    SCOPED_TRACE(runs[4 + i].name);
    reference::Run linux;
    linux.args = refused[i];
    reference::Outcome want = reference::run(linux);
    for (std::size_t at = 0; (at = want.err.find("shellwall", at)) != std::string::npos; at += name.size()) {
      want.err.replace(at, 9, name);
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(want.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, dos::crlf(want.err));
    EXPECT_EQ(r.input_position, 0) << "the program read standard input";
  }
}

}  // namespace
