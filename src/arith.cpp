#include "arith.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "console.h"

namespace fp {
namespace {

constinit Column current = Column::unit;
constinit FaultHandler fault_handler = nullptr;

// The smallest magnitudes that round beyond the largest float and double: the largest value
// plus half a unit in its last place (a tie rounds to the even significand, which is 2^128).
constexpr ext kFloatOverflow = 0x1.ffffffp127L;
constexpr ext kDoubleOverflow = 0x1.fffffffffffff8p1023L;

constexpr std::uint64_t kDefaultNanBits = 0xC000000000000000u;  // quiet bit and integer bit

[[noreturn]] void invalid_operation() { fault(current == Column::unit ? Fault::stack_fault : Fault::domain); }

// The software arithmetic examines its operands first: a NaN is an invalid operation.
void check_operands(ext a, ext b) {
  if (current == Column::software && (std::isnan(a) || std::isnan(b))) fault(Fault::domain);
}

// What the operation produced tells what it raised: a NaN out of numbers is an invalid
// operation, an infinity out of finite numbers an overflow.
ext checked(ext a, ext b, ext result) {
  if (std::isnan(result) && !std::isnan(a) && !std::isnan(b)) invalid_operation();
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) fault(Fault::overflow);
  return result;
}

ext signed_zero(bool negative) { return negative ? -0.0L : 0.0L; }

// A store too small for its destination: the software arithmetic delivers zero of the sign.
bool flushed_by_software(ext value, ext smallest_normal) {
  return current == Column::software && value != 0 && std::fabs(value) < smallest_normal;
}

}  // namespace

Column column_for(const char* value_of_87) {
  if (value_of_87 == nullptr || value_of_87[0] == 'Y' || value_of_87[0] == 'y') return Column::unit;
  return Column::software;
}

void start_up() { select(column_for(std::getenv("87"))); }
void select(Column column) { current = column; }
Column selected() { return current; }

const char* fault_text(Fault code) {
  switch (code) {
    case Fault::domain: return "Domain";
    case Fault::denormal: return "Denormal";
    case Fault::zero_divide: return "Divide by 0";
    case Fault::overflow: return "Overflow";
    case Fault::underflow: return "Underflow";
    case Fault::precision: return "Partial loss of precision";
    case Fault::stack_fault: return "Stack fault";
  }
  return "";
}

void set_fault_handler(FaultHandler handler) { fault_handler = handler; }

void fault(Fault code) {
  if (fault_handler != nullptr) fault_handler(code);
  console::flush_out();  // what the console would have shown reaches a file or pipe too
  char report[64] = "Floating point error: ";
  std::strcat(report, fault_text(code));
  std::strcat(report, ".\n");
  console::write_err(report);
  static constexpr char kAbnormal[] = "Abnormal program termination\n";
  console::write_all(STDERR_FILENO, kAbnormal, sizeof kAbnormal - 1);
  ::_exit(3);
}

ext load(float value) { return static_cast<ext>(value); }
ext load(double value) { return static_cast<ext>(value); }
ext load(std::uint64_t value) { return static_cast<ext>(value); }

ext add(ext a, ext b) {
  check_operands(a, b);
  return checked(a, b, a + b);
}

ext sub(ext a, ext b) {
  check_operands(a, b);
  return checked(a, b, a - b);
}

ext mul(ext a, ext b) {
  check_operands(a, b);
  return checked(a, b, a * b);
}

ext div(ext a, ext b) {
  check_operands(a, b);
  if (b == 0 && !std::isnan(a)) {
    if (a == 0 && current == Column::unit) invalid_operation();
    if (std::isfinite(a)) fault(Fault::zero_divide);
    // an infinity divided by zero is an infinity, with no fault
  }
  return checked(a, b, a / b);
}

ext negate(ext value) { return -value; }

float store_float(ext value) {
  if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow) fault(Fault::overflow);
  if (flushed_by_software(value, FLT_MIN)) return std::signbit(value) ? -0.0f : 0.0f;
  return static_cast<float>(value);
}

double store_double(ext value) {
  if (std::isfinite(value) && std::fabs(value) >= kDoubleOverflow) fault(Fault::overflow);
  if (flushed_by_software(value, DBL_MIN)) return std::signbit(value) ? -0.0 : 0.0;
  return static_cast<double>(value);
}

ext make(std::uint64_t significand, int exponent2) {
  return std::ldexp(static_cast<ext>(significand), exponent2);
}

ext largest() { return LDBL_MAX; }
ext infinity() { return std::numeric_limits<ext>::infinity(); }

ext indefinite() {
  // x87 layout: 64-bit significand, then sign and exponent in the next 16 bits.
  unsigned char bytes[sizeof(ext)] = {};
  std::memcpy(bytes, &kDefaultNanBits, sizeof kDefaultNanBits);
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  ext value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

Narrowed store_scanned(ext value) {
  if (!std::isfinite(value)) return {static_cast<float>(value), false};
  ext magnitude = std::fabs(value);
  bool negative = std::signbit(value);
  if (magnitude >= 0x1p128L) {
    return {negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity(),
            true};
  }
  if (magnitude >= 0x1p127L) {
    // Rounded toward zero for this one store: whole units of 2^104, a float's last place here.
    ext chopped = std::ldexp(std::trunc(std::ldexp(value, -104)), 104);
    return {static_cast<float>(chopped), false};
  }
  if (magnitude != 0 && magnitude < 0x1p-149L) return {static_cast<float>(signed_zero(negative)), true};
  if (flushed_by_software(value, FLT_MIN)) return {static_cast<float>(signed_zero(negative)), false};
  return {static_cast<float>(value), false};
}

namespace raw {
ext mul(ext a, ext b) { return a * b; }
ext div(ext a, ext b) { return a / b; }
ext log(ext x) { return std::log(x); }
ext pow(ext x, ext y) { return std::pow(x, y); }
bool less(ext a, ext b) { return a < b; }
}  // namespace raw

}  // namespace fp
