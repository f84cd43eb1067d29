// The wall thickness formulas, step by step in the unit's order and precision.
//
//   E  = 10^5 e
//   q  = H / 100, an integer quotient
//   h1 = N q D / (2 d - N q)
//   h2 = [ ((D + h1) / 2)^1.5 * 1.09 q N L / (n^2 E) ]^0.4
//
// Every intermediate is held in the extended format; E, q, h1 and h2 are returned rounded to
// binary32, and the bases of the power calls are rounded to binary64. The constants 10, 5, 2,
// 0.5 and 1.5 are binary32 values, 1.09 and 0.4 binary64 values. Each operation runs through the
// checked arithmetic, so a fault ends the run at the operation that meets it; a power routine
// error is reported and the formula goes on with its substitute.
#pragma once

#include <cstdint>

namespace wall {

// pow(10, 5), then times e.
float modulus(float e);
// H / 100 in 16-bit integer division, then to binary32 (exact).
float pressure(std::int16_t H);
// Denominator 2 d - q N first, then the numerator (q N) D, then the quotient.
float strength_thickness(float q, float N, float D, float d);
// The inner power pow((D + h1) 0.5, 1.5) first, then ((q 1.09) N) L, their product, (n n) E,
// the quotient, and the outer power pow(quotient, 0.4).
float stability_thickness(float D, float h1, float q, float N, float L, float n, float E);

}  // namespace wall
