#include "arith.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "console.h"
#include "format.h"
#include "streams.h"

namespace fp {
namespace {

using x87::Exceptions;

constinit Arithmetic current = Arithmetic::unit;
constinit FaultHandler fault_handler = nullptr;

constexpr ext kFloatMin = x87::power_of_two(-126);
constexpr ext kDoubleMin = x87::power_of_two(-1022);

[[noreturn]] void invalid_operation() {
  fault(current == Arithmetic::unit ? Fault::stack_fault : Fault::domain);
}

// The software arithmetic examines its operands first: a NaN is an invalid operation.
void check_software_operands(ext a, ext b) {
  if (x87::is_nan(a) || x87::is_nan(b)) fault(Fault::domain);
}

// The exceptions an operation raised are the traps it springs.
void spring_traps(Exceptions raised) {
  if ((raised & x87::kInvalid) != 0) invalid_operation();
  if ((raised & x87::kZeroDivide) != 0) fault(Fault::zero_divide);
  if ((raised & x87::kOverflow) != 0) fault(Fault::overflow);
}

// One operation of the calculation: its operands examined, then the traps it springs. The
// operation is named, not passed by its address, so that it is called directly.
enum class Operation { add, sub, mul, div };

ext trapped(Operation operation, ext a, ext b) {
  if (current == Arithmetic::software) check_software_operands(a, b);
  Exceptions raised = 0;
  ext result;
  switch (operation) {
    case Operation::add: result = x87::add(a, b, raised); break;
    case Operation::sub: result = x87::sub(a, b, raised); break;
    case Operation::mul: result = x87::mul(a, b, raised); break;
    case Operation::div: result = x87::div(a, b, raised); break;
  }
  if (raised != 0) spring_traps(raised);
  return result;
}

// A store too small for its destination: the software arithmetic delivers zero of the sign.
bool flushed_by_software(ext value, ext smallest_normal) {
  return current == Arithmetic::software && !x87::is_zero(value) &&
         x87::less(x87::magnitude(value), smallest_normal);
}

// A store of the calculation to float or double, to nearest even, with its traps.
template <class Binary, Binary (*narrowed)(ext, x87::Rounding, Exceptions&)>
Binary stored(ext value, ext smallest_normal) {
  if (flushed_by_software(value, smallest_normal)) return x87::is_negative(value) ? -Binary{0} : Binary{0};
  Exceptions raised = 0;
  Binary result = narrowed(value, x87::Rounding::nearest, raised);
  if (raised != 0) spring_traps(raised);
  return result;
}

}  // namespace

Arithmetic arithmetic_for(const char* value_of_87, bool machine_has_unit) {
  if (value_of_87 == nullptr) return machine_has_unit ? Arithmetic::unit : Arithmetic::software;
  if (value_of_87[0] == 'Y' || value_of_87[0] == 'y') return Arithmetic::unit;
  return Arithmetic::software;
}

void start_up() { select(arithmetic_for(std::getenv("87"), console::has_floating_point_unit())); }
void select(Arithmetic arithmetic) { current = arithmetic; }
Arithmetic selected() { return current; }

const char* fault_text(Fault code) {
  switch (code) {
    case Fault::domain: return "Domain";
    case Fault::zero_divide: return "Divide by 0";
    case Fault::overflow: return "Overflow";
    case Fault::stack_fault: return "Stack fault";
  }
  return "";
}

void set_fault_handler(FaultHandler handler) { fault_handler = handler; }

void fault(Fault code) {
  if (fault_handler != nullptr) fault_handler(code);
  streams::flush_out();  // what the console would have shown reaches a file or pipe too
  char report[64];
  number::format(report, sizeof report, "Floating point error: %s.\n", fault_text(code));
  streams::write_err(report);
  console::abnormal_end();
}

ext load(std::uint64_t value) { return x87::from_uint64(value); }

ext add(ext a, ext b) { return trapped(Operation::add, a, b); }
ext sub(ext a, ext b) { return trapped(Operation::sub, a, b); }
ext mul(ext a, ext b) { return trapped(Operation::mul, a, b); }

ext div(ext a, ext b) {
  // The software arithmetic looks at the divisor first: 0 / 0 is a division by zero there.
  if (current == Arithmetic::software && x87::is_zero(b) && x87::is_finite(a)) fault(Fault::zero_divide);
  return trapped(Operation::div, a, b);
}

ext negate(ext value) { return x87::negate(value); }

float store_float(ext value) { return stored<float, x87::to_float>(value, kFloatMin); }
double store_double(ext value) { return stored<double, x87::to_double>(value, kDoubleMin); }

double widen(float value) {
  if (!std::isnan(value)) return value;  // exact
  auto bits = std::bit_cast<std::uint32_t>(value);
  std::uint64_t sign = static_cast<std::uint64_t>(bits >> 31) << 63;
  std::uint64_t payload = static_cast<std::uint64_t>(bits & 0x7FFFFFu) << 29;
  return std::bit_cast<double>(sign | 0x7FF8000000000000u | payload);
}

ext make(std::uint64_t significand, int exponent2) {
  Exceptions beyond_range = 0;  // an infinity is the answer then
  return x87::from_scaled(significand, exponent2, beyond_range);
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

}  // namespace fp
