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
//      rounding (correctly rounded but within 2^-60 units of a tie). Any other y: 2^(y log2 x) in
//      128-bit fixed point, rounded once into the extended format: first within 2^-90.5 of x^y,
//      and where that does not decide the rounding, within 2^-113.5 (for |y| < 2; |y| from 2 up
//      takes the second at once, within 2^-105 below 2^10 and |y| 2^-115 beyond). So the result is
//      x^y correctly rounded unless x^y lies within 2^-113.5 of a tie of two extended values, and
//      the same as the double-double evaluation of earlier releases (within 2^-89) wherever that
//      one is correctly rounded. A NaN y gives itself.
// pow raises no arithmetic fault of its own.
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
