// Test helpers for the checked arithmetic: what reaches descriptor 2, and faults as exceptions.
#pragma once

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "arith.h"
#include "power.h"

namespace fp {
// Failure messages name the code by its number.
inline void PrintTo(Fault code, std::ostream* os) { *os << "fault code " << static_cast<int>(code); }
}  // namespace fp

namespace testing_support {

// While alive, descriptor 2 writes into a memory file; text() reads back what arrived so far.
class CapturedStderr {
 public:
  CapturedStderr() : sink_(memfd_create("stderr", 0)), saved_(dup(STDERR_FILENO)) {
    dup2(sink_, STDERR_FILENO);
  }
  ~CapturedStderr() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(sink_);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  std::string text() const {
    std::string got;
    char chunk[256];
    for (off_t at = 0;;) {
      ssize_t n = pread(sink_, chunk, sizeof chunk, at);
      if (n <= 0) return got;
      got.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int sink_;
  int saved_;
};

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

// Every fault throws its code instead of ending the process; afterwards the unit's arithmetic, no
// fault handler and the default math error hook are back for the next test.
class FaultTrap : public testing::Test {
 protected:
  void SetUp() override {
    fp::set_fault_handler([](fp::Fault code) { throw code; });
  }
  void TearDown() override {
    fp::set_fault_handler(nullptr);
    fp::select(fp::Arithmetic::unit);
    fp::set_matherr(nullptr);
  }
};

inline const char* arithmetic_name(fp::Arithmetic arithmetic) {
  return arithmetic == fp::Arithmetic::unit ? "floating-point unit" : "software arithmetic";
}

}  // namespace testing_support
