// The power routine pow(x, y) and its math errors.
//
// The result is in the extended format, not rounded to binary64. The first rule that applies:
//   1. x is +-0 or a binary64 subnormal: +0, no report.
//   2. x is +-inf or a NaN: math error OVERFLOW, substitute x.
//   3. x < 0 and y not an integer: math error DOMAIN, substitute the negative quiet NaN
//      (binary64 FFF8048000000000).
//   4. otherwise x^y: an integral y (|y| up to 64) by repeated squaring in the extended format,
//      so pow(10, 5) is exactly 100000; else e^u with u = y ln x, where u >= 709.78125 is math
//      error OVERFLOW (substitute +inf) and u <= -709.78125 a silent +0. x^1.5 is x sqrt(x) with one
//      rounding (correctly rounded but within 2^-60 units of a tie); any other y takes ln x and
//      e^u in double-double arithmetic, rounded once into the extended format.
// pow raises no arithmetic fault of its own. The exponent y is one of the calculation's
// constants: finite, with 2^-900 < |y| < 2^900 unless it is an integer, where the double-double
// product y ln x stays exact enough.
//
// A math error goes first to the hook (set_matherr; the default handles nothing). When the hook
// returns 0, "pow: DOMAIN error\n" or "pow: OVERFLOW error\n" is written to standard error and
// then errno is set to EDOM or ERANGE. Either way pow returns the substitute, which the hook may
// have changed.
#pragma once

#include "arith.h"

namespace fp {

// The types of math error, numbered as the hook's callers expect; pow meets domain and overflow.
enum class MathErrorType { domain = 1, singularity = 2, overflow = 3, underflow = 4, total_loss = 5 };

struct MathError {
  MathErrorType type;
  const char* name;  // the routine's name, "pow"
  double arg1;
  double arg2;
  double retval;  // the substitute result
};

using MathErrorHook = int (*)(MathError* error);

// nullptr puts back the default hook.
void set_matherr(MathErrorHook hook);

ext pow(double x, double y);

}  // namespace fp
