// Double-double kernels: ln x and e^u to about 100 bits, in binary64 only. They were the power
// routine's until its fixed-point kernels; the tests keep them as the oracle's (power_reference.h).
//
// A DoubleDouble is the unevaluated sum hi + lo of two binary64 values with |lo| <= ulp(hi)/2;
// every result here is in that form. The kernels use only binary64 +, -, *, / and integer and bit
// operations, each rounded to nearest with ties to even, and no fused multiply-add (the build
// forbids contraction): every IEEE-754 platform gives the same bits. No math library routine is
// called, so no platform's last-bit differences can leak in.
//
// Error bounds (for the arguments stated; nothing is checked):
//   mul(a, b)  the product a * b, relative error below 2^-104, for |a * b.hi| zero or in
//              [2^-969, 2^1023] (where the rest of the exact product is a normal binary64).
//   log(x)     ln x for a finite positive normal x, relative error below 2^-100, near x = 1 too
//              where ln x is tiny (so the absolute error is below 2^-100 * max(1, |ln x|)); ln 1
//              is exactly +0.
//   exp(u)     e^u = (value.hi + value.lo) * 2^exponent2 for |u.hi| <= 709.79, relative error
//              below 2^-96; value lies in [sqrt(1/2), sqrt(2)] (slightly beyond by a rounding),
//              so the power of two alone carries e^u beyond the binary64 range; e^0 is exactly 1.
#pragma once

namespace dd {

struct DoubleDouble {
  double hi;
  double lo;
};

DoubleDouble mul(double a, DoubleDouble b);

DoubleDouble log(double x);

struct Scaled {
  DoubleDouble value;
  int exponent2;
};

Scaled exp(DoubleDouble u);

}  // namespace dd
