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
// A math error is reported and the run goes on: "pow: DOMAIN error\n" or "pow: OVERFLOW error\n"
// is written to standard error, then errno is set to EDOM or ERANGE, and pow returns the
// substitute. The program handles no math error itself, so every one takes this path.
#pragma once

#include "arith.h"

namespace fp {

ext pow(double x, double y);

}  // namespace fp
