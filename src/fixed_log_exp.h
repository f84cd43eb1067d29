// Base-2 logarithm and exponential in 128-bit fixed point: the kernels of the power routine's
// x^y = 2^(y log2 x). Integer operations only, so every processor gives the same bits.
//
// Fixed point: a wide::UInt128 n stands for n * 2^-128 (a fraction, below 1) or n * 2^-127 (a
// mantissa, from 1 up, below 2).
//
//   log2_of_significand(m, p)  for m from 2^52 up, below 2^53: log2(m / 2^52) as a fraction,
//                              within 2^-92.7 of the exact value (fast) or 2^-124.9 (wide);
//                              exactly 0 for m = 2^52.
//   exp2_of_fraction(f, p)     2^f for a fraction f, as a mantissa, within 2^-91.2 of the exact
//                              value (fast) or 2^-124 (wide), relative; exactly 1 for f = 0.
// The wide precision takes a few more terms of the same series.
// The bounds are proved beside the code; the tables' values are the exact ones rounded to nearest.
#pragma once

#include <cstdint>

#include "uint128.h"

namespace fixed {

enum class Precision { fast, wide };

wide::UInt128 log2_of_significand(std::uint64_t m, Precision precision);
wide::UInt128 exp2_of_fraction(wide::UInt128 f, Precision precision);

// floor(a * b / 2^128) less at most 2 (the low halves of the cross products and the product of the
// low halves are dropped): from below by less than 3 units.
wide::UInt128 mul_high(wide::UInt128 a, wide::UInt128 b);

}  // namespace fixed
