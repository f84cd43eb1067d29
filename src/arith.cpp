#include "arith.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "streams.h"

namespace fp {
namespace {

using x87::Exceptions;

constinit Column current = Column::unit;
constinit FaultHandler fault_handler = nullptr;

constexpr ext kFloatMin = x87::power_of_two(-126);
constexpr ext kDoubleMin = x87::power_of_two(-1022);

[[noreturn]] void invalid_operation() { fault(current == Column::unit ? Fault::stack_fault : Fault::domain); }

// The software arithmetic examines its operands first: a NaN is an invalid operation.
void check_operands(ext a, ext b) {
  if (current == Column::software && (x87::is_nan(a) || x87::is_nan(b))) fault(Fault::domain);
}

// The exceptions the operation raised are the traps it springs.
ext checked(Exceptions raised, ext result) {
  if ((raised & x87::kInvalid) != 0) invalid_operation();
  if ((raised & x87::kZeroDivide) != 0) fault(Fault::zero_divide);
  if ((raised & x87::kOverflow) != 0) fault(Fault::overflow);
  return result;
}

// A store too small for its destination: the software arithmetic delivers zero of the sign.
bool flushed_by_software(ext value, ext smallest_normal) {
  return current == Column::software && !x87::is_zero(value) &&
         x87::less(x87::magnitude(value), smallest_normal);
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
  streams::flush_out();  // what the console would have shown reaches a file or pipe too
  char report[64] = "Floating point error: ";
  std::strcat(report, fault_text(code));
  std::strcat(report, ".\n");
  streams::write_err(report);
  console::abnormal_end();
}

ext load(float value) { return x87::from_float(value); }
ext load(double value) { return x87::from_double(value); }
ext load(std::uint64_t value) { return x87::from_uint64(value); }

ext add(ext a, ext b) {
  check_operands(a, b);
  Exceptions raised = 0;
  ext sum = x87::add(a, b, raised);
  return checked(raised, sum);
}

ext sub(ext a, ext b) {
  check_operands(a, b);
  Exceptions raised = 0;
  ext difference = x87::sub(a, b, raised);
  return checked(raised, difference);
}

ext mul(ext a, ext b) {
  check_operands(a, b);
  Exceptions raised = 0;
  ext product = x87::mul(a, b, raised);
  return checked(raised, product);
}

ext div(ext a, ext b) {
  check_operands(a, b);
  // The software arithmetic looks at the divisor first: 0 / 0 is a division by zero there.
  if (current == Column::software && x87::is_zero(b) && x87::is_finite(a)) fault(Fault::zero_divide);
  Exceptions raised = 0;
  ext quotient = x87::div(a, b, raised);
  return checked(raised, quotient);
}

ext negate(ext value) { return x87::negate(value); }

float store_float(ext value) {
  if (flushed_by_software(value, kFloatMin)) return x87::is_negative(value) ? -0.0f : 0.0f;
  Exceptions raised = 0;
  float stored = x87::to_float(value, x87::Rounding::nearest, raised);
  checked(raised, value);
  return stored;
}

double store_double(ext value) {
  if (flushed_by_software(value, kDoubleMin)) return x87::is_negative(value) ? -0.0 : 0.0;
  Exceptions raised = 0;
  double stored = x87::to_double(value, x87::Rounding::nearest, raised);
  checked(raised, value);
  return stored;
}

double widen(float value) {
  if (!std::isnan(value)) return value;  // exact
  auto bits = std::bit_cast<std::uint32_t>(value);
  std::uint64_t sign = static_cast<std::uint64_t>(bits >> 31) << 63;
  std::uint64_t payload = static_cast<std::uint64_t>(bits & 0x7FFFFFu) << 29;
  return std::bit_cast<double>(sign | 0x7FF8000000000000u | payload);
}

ext make(std::uint64_t significand, int exponent2) {
  Exceptions beyond_range = 0;  // an infinity is the answer then
  return x87::scaled(significand, exponent2, beyond_range);
}

ext largest() { return x87::largest(); }
ext infinity() { return x87::infinity(); }
ext indefinite() { return x87::default_nan(); }

Narrowed store_scanned(ext value) {
  Exceptions raised = 0;  // nothing the reader's store raises is a trap
  bool negative = x87::is_negative(value);
  ext magnitude = x87::magnitude(value);
  if (!x87::is_finite(value)) return {x87::to_float(value, x87::Rounding::nearest, raised), false};
  if (!x87::less(magnitude, x87::power_of_two(128))) return {negative ? -HUGE_VALF : HUGE_VALF, true};
  // From 2^127 up, rounded toward zero for this one store, so never beyond FLT_MAX.
  if (!x87::less(magnitude, x87::power_of_two(127)))
    return {x87::to_float(value, x87::Rounding::toward_zero, raised), false};
  float zero = negative ? -0.0f : 0.0f;
  if (!x87::is_zero(value) && x87::less(magnitude, x87::power_of_two(-149))) return {zero, true};
  if (flushed_by_software(value, kFloatMin)) return {zero, false};
  return {x87::to_float(value, x87::Rounding::nearest, raised), false};
}

// The power routine raises no trap of its own: what these raise is dropped.
namespace raw {
ext add(ext a, ext b) {
  Exceptions ignored = 0;
  return x87::add(a, b, ignored);
}
ext mul(ext a, ext b) {
  Exceptions ignored = 0;
  return x87::mul(a, b, ignored);
}
ext div(ext a, ext b) {
  Exceptions ignored = 0;
  return x87::div(a, b, ignored);
}
ext times_square_root(ext x) {
  Exceptions ignored = 0;
  return x87::times_square_root(x, ignored);
}
ext scale(ext x, int exponent2) {
  Exceptions ignored = 0;
  return x87::scale(x, exponent2, ignored);
}
}  // namespace raw

}  // namespace fp
