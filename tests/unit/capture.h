// Test helpers for the checked arithmetic: what reaches standard error, the variables of the
// environment, and faults as exceptions.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "arith.h"

// Where GoogleTest has no death tests (WebAssembly, which cannot fork), a test of the abnormal end
// is skipped; the end-to-end tests check the abnormal end of the real program there.
#if !GTEST_HAS_DEATH_TEST
#define EXPECT_EXIT(statement, predicate, regex) GTEST_SKIP() << "no death tests here; expected: " << (regex)
#endif

namespace fp {
// Failure messages name the code by its number.
inline void PrintTo(Fault code, std::ostream* os) { *os << "fault code " << static_cast<int>(code); }
}  // namespace fp

namespace testing_support {

// While alive, standard error writes into a temporary file; text() reads back what arrived so
// far, each line end of the platform (carriage return and line feed on Windows) as the line feed
// that the program wrote. A line feed that arrived without its carriage return on Windows reads
// as "<LF without CR>", so that it cannot pass for a line end. Implemented for each platform in
// support/.
class CapturedStderr {
 public:
  CapturedStderr();
  ~CapturedStderr();
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  std::string text() const;

 private:
  struct State;  // the platform's: the file, and what standard error was before
  State* state_;
};

// Sets the variable in the environment of this process, where std::getenv sees it; nullptr
// removes it. False when the platform cannot hold the value (the C runtime of Windows takes an
// empty value for a removal).
bool set_environment(const char* name, const char* value);

// Standard output onto what standard error is now.
void output_onto_error();

// Runs call; the code of the fault it raised, or nothing. Needs the throwing handler of FaultTrap.
template <class Call>
std::optional<fp::Fault> fault_of(Call&& call) {
  try {
    call();
  } catch (fp::Fault code) {
    return code;
  }
  return std::nullopt;
}

// Every fault throws its code instead of ending the process; afterwards the unit's arithmetic and
// no fault handler are back for the next test.
class FaultTrap : public testing::Test {
 protected:
  void SetUp() override {
    fp::set_fault_handler([](fp::Fault code) { throw code; });
  }
  void TearDown() override {
    fp::set_fault_handler(nullptr);
    fp::select(fp::Arithmetic::unit);
  }
};

inline const char* arithmetic_name(fp::Arithmetic arithmetic) {
  return arithmetic == fp::Arithmetic::unit ? "floating-point unit" : "software arithmetic";
}

}  // namespace testing_support
