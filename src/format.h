// The number formatter: the report's "%i" and "%f", and a printf-like expansion of a format.
//
// format_fixed6(v): the six-decimal "%f" of the report.
//   - The exact binary value (not a decimal rendering of it) is rounded to six decimals, to
//     nearest, an exact tie to the even last digit: 0.0078125 -> "0.007812", 0.0234375 -> "0.023438".
//   - Form: optional "-", the integer digits (at least one), ".", the decimals. No "+", no width.
//   - "-" only when the value is negative and its rounded form is not zero: -0.0 and -0.0000004
//     print "0.000000".
//   - At most 18 significant digits: a value with more is rounded to 18 and every later digit
//     position prints as 0 ("100000002004087734000.000000").
//   - At most 40 digits in all: from 10^34 up the decimals shrink (40 minus the integer digits;
//     at 40 integer digits and beyond, none and no point, which no binary32 value reaches).
//   - +inf "+INF", -inf "-INF", NaN "+NAN" or "-NAN" by its sign bit.
// format_int(v): "%i": the decimal digits, "-" first when negative, no padding.
//
// Both write into out (no terminating NUL) and return the length; out must hold kFixedMax or
// kIntMax characters. They never print.
//
// format(): expands fmt into out, at most capacity - 1 characters plus a NUL, and returns the
// length written. It knows what the report and the two error reports use: "%i" (int), "%f"
// (double, as format_fixed6) and "%s"; any other "%" sequence is copied as it stands.
#pragma once

#include <cfloat>
#include <cstdarg>
#include <cstddef>

namespace number {

constexpr std::size_t kFixedMax = 1 + (DBL_MAX_10_EXP + 1) + 1 + 6;  // sign, digits, point, decimals
constexpr std::size_t kIntMax = 1 + 19;                              // sign, digits of a 64-bit value

std::size_t format_fixed6(double value, char* out);
std::size_t format_int(long long value, char* out);

std::size_t vformat(char* out, std::size_t capacity, const char* fmt, std::va_list args);
std::size_t format(char* out, std::size_t capacity, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace number
