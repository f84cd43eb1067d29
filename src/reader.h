// The number reader: scanf("%f") into one float, over streams::InStream.
//
// Grammar, as consumed:
//   - White space (codes 9 to 13 and 32) is skipped; when the input ends there the result is EOF.
//   - An optional "+" or "-". Directly after a sign, and only there, the upper-case words "INF"
//     and "NAN", consumed letter by letter; "+INFINITY" is "+INF" followed by "INITY".
//   - The mantissa: digits with at most one "." anywhere among them; at least one digit.
//   - The exponent: "e" or "E", an optional sign, zero or more digits (none: exponent 0).
//   - The character that ends the number, or makes it fail, is pushed back, and only that one:
//     a sign, point, "e" or letter consumed before it is gone. The end of the input after a digit
//     simply ends the number.
//   - No digit in the mantissa, or a word broken off: result 0, nothing stored.
//
// Value, in the extended format:
//   - M is the first 18 significant digits (from the first digit other than 0) as an exact
//     integer; later digits are dropped without rounding but keep their place. P is the count of
//     significant digits before the point, or, when the point comes first, minus the zeros
//     between it and the first significant digit. The scale is s = exponent + P - digits of M.
//   - No significant digit: zero, whatever the exponent. Exponent digits worth more than 4932:
//     the largest extended value (positive exponent) or zero (negative).
//   - Otherwise M * 10^s or M / 10^-s, one operation, with 10^|s| the extended value nearest the
//     exact power (infinite above 10^4932). The multiplication can overflow the extended range:
//     an arithmetic fault, reported through fp::fault().
//   - "INF" is infinity; "NAN" is the unit's default NaN, whose sign bit is set. A "-" negates
//     the value, zero and NaN included: "-0" is negative zero, "+NAN" has its sign bit set and
//     "-NAN" has it clear.
//   - Stored through fp::store_scanned(); its range error sets errno to 34 (fp::kRangeErrno).
//
// Counters saturate: input of any length is read in bounded memory and without overflow.
#pragma once

#include "streams.h"

namespace number {

// 1 stored, 0 no number (target unchanged), EOF input ended first (target unchanged).
int scan_float(streams::InStream& in, float* target);
int scan_float(float* target);  // from standard input

}  // namespace number
