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
//      rounding (correctly rounded but within 2^-60 units of a tie). Any other y: x^y rounded once
//      into the extended format from 2^(y log2 x) in 128-bit fixed point (within 2^-91.5 of x^y);
//      where that value lies too near a tie of two extended values to decide the rounding, and for
//      |y| outside [2^-32, 2), from ln x and e^u in double-double arithmetic (within 2^-89). The
//      fixed-point result stands only where both evaluations round alike, so every result is the
//      double-double evaluation's, bit for bit.
// pow raises no arithmetic fault of its own. The exponent y is one of the calculation's
// constants: finite, with 2^-900 < |y| < 2^900 unless it is an integer, where the double-double
// product y ln x stays exact enough.
//
// A math error is reported and the run goes on: "pow: DOMAIN error\n" or "pow: OVERFLOW error\n"
// is written to standard error, then errno is set to kDomainErrno or kRangeErrno, and pow returns
// the substitute. The program handles no math error itself, so every one takes this path.
#pragma once

#include "arith.h"

namespace fp {

// The program's errno values for its math errors (and the number reader's range error), whatever
// the C library numbers EDOM and ERANGE.
constexpr int kDomainErrno = 33;
constexpr int kRangeErrno = 34;

ext pow(double x, double y);

}  // namespace fp
