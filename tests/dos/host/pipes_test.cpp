// The DOS program through the launcher's redirections, in DOSBox: standard output, standard
// error and the exit status must be the Linux program's, with CR LF for each line feed, for the
// standard run, the dialogues, the fault table on both arithmetics and hostile input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulk_input.h"
#include "dosbox.h"
#include "reference.h"

namespace {

// How the DOS machine is set, and which arithmetic that makes the program imitate: the
// coprocessor bit of the BIOS equipment list decides while "87" is unset.
struct Setting {
  const char* name;
  bool coprocessor;
  std::optional<std::string> set87;
  bool unit;  // the floating-point unit's column; the Linux program's with "87" unset
};

std::vector<std::string> linux_env(const Setting& s) {
  return s.unit ? std::vector<std::string>{} : std::vector<std::string>{"87=N"};
}

struct Case {
  std::string name;
  std::string input;
  Setting setting;
};

// Each case in one start of DOSBox, compared with the Linux program's bytes.
void expect_linux_bytes(const std::vector<Case>& cases) {
  std::vector<dos::Run> runs;
  for (const Case& c : cases) {
    dos::Run r;
    r.name = c.name;
    r.input = c.input;
    r.coprocessor = c.setting.coprocessor;
    r.set87 = c.setting.set87;
    runs.push_back(r);
  }
  const std::vector<dos::Result> results = dos::run_all(runs);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name + " (" + c.setting.name + ")");
    const dos::Result& got = results[i];
    ASSERT_TRUE(got.ran && got.error.empty()) << got.error;
    const reference::Outcome want = reference::run(c.input, linux_env(c.setting));
    EXPECT_EQ(got.out, dos::crlf(want.out));
    EXPECT_EQ(got.err, dos::crlf(want.err));
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.termination, 0);
  }
}

std::string printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char ch : bytes.substr(0, 40)) {
    if (ch >= 32 && ch < 127) {
      shown += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      shown += hex;
    }
  }
  return bytes.size() > 40 ? shown + "... (" + std::to_string(bytes.size()) + " bytes)" : shown;
}

std::vector<Case> shared_inputs_in(const std::vector<Setting>& settings) {
  std::vector<Case> cases;
  for (const Setting& s : settings) {
    for (const std::string& input : reference::shared_inputs()) cases.push_back({printable(input), input, s});
  }
  return cases;
}

const Setting kUnitPresent{"coprocessor bit set, 87 unset", true, std::nullopt, true};

TEST(DosPipes, SharedInputsWithTheCoprocessorBitSet) {
  expect_linux_bytes(shared_inputs_in({kUnitPresent, {"coprocessor bit set, SET 87=N", true, "N", false}}));
}

// A 386SX without a 387: with "87" unset the software arithmetic's column, with 87=Y the unit's.
TEST(DosPipes, SharedInputsWithTheCoprocessorBitClear) {
  expect_linux_bytes(shared_inputs_in({{"coprocessor bit clear, 87 unset", false, std::nullopt, false},
                                       {"coprocessor bit clear, SET 87=Y", false, "Y", true}}));
}

// "87" beginning with Y or y is the unit without a look at the equipment list; any other value is
// the software arithmetic. e = 0 is 0/0: "Stack fault" on the unit, "Divide by 0" in software.
TEST(DosPipes, Variable87ChoosesTheArithmetic) {
  const std::optional<std::string> values[] = {std::nullopt, "Y", "y", "yes", "N", "", "0", "x"};
  std::vector<Case> cases;
  for (bool bit : {true, false}) {
    for (const auto& value : values) {
      const bool unit = value ? (!value->empty() && (value->at(0) == 'Y' || value->at(0) == 'y')) : bit;
      const std::string name = value ? "87=" + *value : "87 unset";
      cases.push_back(
          {"y0", "y0\n", {bit ? "coprocessor bit set" : "coprocessor bit clear", bit, value, unit}});
      cases.back().name = name;
    }
  }
  expect_linux_bytes(cases);
}

// The dialogue's rules where a DOS stream could differ: CR LF, CR inside a number, a number
// across the 512-byte block, Ctrl-Z, and keys that are no 1.
TEST(DosPipes, Dialogues) {
  const std::string typed = "2.1 500 0.3 1\n";
  const std::vector<std::string> inputs = {
      "1" + typed,
      "y2.1\n500\n0.3\n1\n",
      "y2.1\r\n500\r\n0.3\r\n1\r\n",
      "y2\r.1 5\r00 0.3 1",
      "y" + std::string(510, ' ') + typed,
      "y" + std::string(1022, ' ') + typed,
      "yabc " + typed,
      "y",
      "y2.06 37.6\x1a" + std::string("5 0 0\n"),
      "Y" + typed,
      "\r" + typed,
      "\n" + typed,
      " " + typed,
      "\x1b" + typed,
      "0" + typed,
      "\x03" + typed,
      "\x1a" + typed,
      std::string(1, '\0') + typed,
      "\xff" + typed,
  };
  std::vector<Case> cases;
  cases.reserve(inputs.size());
  for (const std::string& input : inputs) cases.push_back({printable(input), input, kUnitPresent});
  expect_linux_bytes(cases);
}

using e2e::bytes_from;
using e2e::several_mib;

// Input of any size and any bytes, read through the DOS handle in blocks.
TEST(DosPipes, HostileInput) {
  constexpr std::size_t kMillion = 1000000;
  const std::string typed = "2.1 500 0.3 1\n";
  const std::vector<std::string> inputs = {
      "y" + std::string(kMillion, '1') + "\n",
      "y" + std::string(kMillion, '0') + typed,
      "y2." + std::string(kMillion - 2, '0') + "1\n",
      "y2.06 1176 0.15 0." + std::string(kMillion, '0') + "1\n",
      "y2.06 1e" + std::string(1000, '9') + "\n",
      "y2.06 1176 0.15 0.59e-" + std::string(1000, '9') + "\n",
      "y21e-" + std::string(999, '0') + "1 500 0.3 1\n",
      "y2.1 500 0.3 1",
      "y" + std::string(1, '\0') + typed,
      "y" + bytes_from(128, 255) + typed,
      "y2.1 500\xa0" + std::string("0.3 1\n"),
      "y" + several_mib(" \t\n\v\f\r") + typed,
      "y" + typed + several_mib(bytes_from(0, 255)),
  };
  std::vector<Case> cases;
  cases.reserve(inputs.size());
  for (const std::string& input : inputs) cases.push_back({printable(input), input, kUnitPresent});
  expect_linux_bytes(cases);
}

// Standard handles closed or on the NUL device: the run ends as on Linux, where they are closed
// or /dev/null; a closed standard output is reported in the platform's words, with status 1.
TEST(DosPipes, HostileSurroundings) {
  using dos::Sink;
  struct Surroundings {
    const char* name;
    std::string input;
    Sink in, out, err;
    bool platform_words;
  };
  const Surroundings cases[] = {
      {"standard input closed", "", Sink::closed, Sink::file, Sink::file, false},
      {"standard input NUL", "", Sink::nul, Sink::file, Sink::file, false},
      {"standard output NUL", "1", Sink::file, Sink::nul, Sink::file, false},
      {"standard output NUL, a fault", "y2.06 37.5\n", Sink::file, Sink::nul, Sink::file, false},
      {"standard error NUL, a fault", "y2.06 37.5\n", Sink::file, Sink::file, Sink::nul, false},
      {"standard error closed, a fault", "y2.06 37.5\n", Sink::file, Sink::file, Sink::closed, false},
      {"standard error closed, a power error", "y-2.06\n", Sink::file, Sink::file, Sink::closed, false},
      {"standard output closed", "1", Sink::file, Sink::closed, Sink::file, true},
  };
  std::vector<dos::Run> runs;
  for (const Surroundings& c : cases) {
    dos::Run r;
    r.name = c.name;
    if (c.in == Sink::file) r.input = c.input;
    r.in = c.in;
    r.out = c.out;
    r.err = c.err;
    runs.push_back(r);
  }
  const std::vector<dos::Result> results = dos::run_all(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Surroundings& c = cases[i];
    SCOPED_TRACE(c.name);
    const dos::Result& got = results[i];
    ASSERT_TRUE(got.ran && got.error.empty()) << got.error;
    reference::Run linux;
    linux.input = c.input;
    linux.in = c.in;
    linux.out = c.out;
    linux.err = c.err;
    const reference::Outcome want = reference::run(linux);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, dos::crlf(want.out));
    if (c.platform_words) {
      // The program's DOS name, as in every message (DosCommandTail), and DOS's words.
      EXPECT_EQ(got.err, "SHELLWAL: standard output: Invalid handle\r\n");
    } else {
      EXPECT_EQ(got.err, dos::crlf(want.err));
    }
  }
}

}  // namespace
