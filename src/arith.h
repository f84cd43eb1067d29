// Checked arithmetic in the x87 extended format, and the fault reports.
//
// ext is the x87 extended format (64-bit significand, 15-bit exponent), computed in software by
// x87::Extended, so every processor gives the same bits. Every floating-point operation of the
// calculation and of the number reader goes through here: each computes what the unit computes
// under round to nearest, ties to even, and checks its operands and the exceptions it raised the
// way the unit's unmasked traps would, so that an invalid operation, a division by zero or an
// overflow ends the run at that very operation. Underflow, inexact results and subnormal
// operands never fault. Which unit the run imitates is chosen once, by start_up():
//
//   operation                        unit (default)         software ("87" not Y/y...)
//   0 / 0                            Stack fault            Divide by 0 (divisor looked at first)
//   inf - inf, 0 * inf, inf / inf    Stack fault            Domain
//   NaN operand of + - * /           no fault, NaN result   Domain
//   finite nonzero / 0               Divide by 0            Divide by 0
//   inf / 0, inf * finite nonzero    no fault, inf          no fault, inf
//   result beyond the extended
//   range, or a finite value too
//   large for a float/double store   Overflow               Overflow
//   float/double store of a value
//   below the normal range           subnormal or 0         0 of its sign
//
// fault() writes out what standard output still holds, then "Floating point error: <text>.\n"
// in one write to standard error, then "Abnormal program termination\n" straight to descriptor 2,
// and ends the process with status 3: no exit handlers run and no key is awaited.
#pragma once

#include <cstdint>

#include "extended.h"

namespace fp {

using ext = x87::Extended;

// The arithmetic imitated: the floating-point unit, or the software arithmetic that stands in for
// it. start_up() reads the environment variable "87", asks the console whether the machine has a
// unit, and selects one; call it before any operation.
enum class Arithmetic { unit, software };
void start_up();
// Beginning with "Y" or "y": the unit, whatever the machine has; any other value: the software
// arithmetic; unset: the unit when the machine has one, the software arithmetic when not.
Arithmetic arithmetic_for(const char* value_of_87, bool machine_has_unit = true);
void select(Arithmetic arithmetic);
Arithmetic selected();

// The codes that can be reported: of the table's seven, the denormal-operand (2), underflow (5)
// and precision (6) exceptions are masked, and so never reach a report.
enum class Fault {
  domain = 1,
  zero_divide = 3,
  overflow = 4,
  stack_fault = 7,
};
const char* fault_text(Fault code);
[[noreturn]] void fault(Fault code);

// A fault goes first to this handler, when one is set: a test or fuzz target can take control
// back by throwing. If the handler returns, the run ends abnormally all the same.
using FaultHandler = void (*)(Fault code);
void set_fault_handler(FaultHandler handler);  // nullptr: none

// Loads: exact, never fault. Inline, so that a constant's load is done by the compiler.
constexpr ext load(float value) { return x87::from_float(value); }
constexpr ext load(double value) { return x87::from_double(value); }
ext load(std::uint64_t value);

ext add(ext a, ext b);
ext sub(ext a, ext b);
ext mul(ext a, ext b);
ext div(ext a, ext b);
ext negate(ext value);

// Stores, rounded to nearest even: Overflow for a finite value that would round beyond the
// format's largest value.
float store_float(ext value);
double store_double(ext value);

// A float as a double for "%f", as the unit's load and store give it: the same value, and a NaN
// with its sign and the top of its payload, quieted. (The processor's own conversion is not used
// for a NaN: some, RISC-V among them, give every NaN the one default NaN, without its sign.)
double widen(float value);

// Constants and conversions of the number reader.
ext make(std::uint64_t significand, int exponent2);  // significand * 2^exponent2, inf beyond range
ext largest();                                       // the largest finite extended value
ext infinity();
ext indefinite();  // the unit's default NaN: quiet, sign bit set

// The reader's store to binary32. Infinities and NaNs pass unchanged; from 2^128 up: infinity of
// the sign, range_error; from 2^127 to 2^128: truncated toward zero, so never beyond FLT_MAX;
// above zero and below 2^-149: zero of the sign, range_error; otherwise to nearest even,
// subnormals kept (unit) or, below 2^-126, zero of the sign (software arithmetic).
struct Narrowed {
  float value;
  bool range_error;
};
Narrowed store_scanned(ext value);

}  // namespace fp
