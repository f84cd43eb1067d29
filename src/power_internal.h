// The power routine's fast evaluation alone, for its tests: x^y for a positive normal x and |y| below 2
// with |y ln x| below 709.1, rounded to the extended format where that rounding is decided; false
// where it is not (the value too near a tie), or x and y are out of its range.
#pragma once

#include "arith.h"

namespace fp {

bool fixed_point_power(double x, double y, ext& result);

}  // namespace fp
