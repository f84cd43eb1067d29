// The report's six-decimal "%f" of a double, built for the tests from the C library rather than
// from the formatter's arithmetic: glibc's "%.17e" and "%.*f" print the exact binary value
// correctly rounded, ties to even. The report's rules are applied to their text: at most 18
// significant digits (later positions print 0), at most 40 digits in all, no "-" on a rounded
// zero, and the words for infinities and NaNs.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace reference {

inline std::string fixed6(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-NAN" : "+NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "+INF";
  double magnitude = std::fabs(value);
  char text[400];
  std::snprintf(text, sizeof text, "%.17e", magnitude);  // the first 18 significant digits
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  std::string digits;
  if (exponent < 12) {  // six decimals are within 18 digits
    std::snprintf(text, sizeof text, "%.6f", magnitude);
    digits = text;
  } else if (exponent < 18) {  // as many decimals as 18 digits allow, then zeros
    int decimals = 17 - exponent;
    std::snprintf(text, sizeof text, "%.*f", decimals, magnitude);
    digits = std::string(text) + (decimals == 0 ? "." : "") + std::string(6 - decimals, '0');
  } else {  // the 18 digits, then zeros up to the point
    digits =
        std::string(1, text[0]) + std::string(text + 2, 17) + std::string(exponent - 17, '0') + ".000000";
  }
  auto digit_count = [&] { return digits.size() - (digits.find('.') != std::string::npos ? 1 : 0); };
  while (digit_count() > 40 && digits.find('.') != std::string::npos) {
    digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  bool rounded_to_zero = digits.find_first_not_of("0.") == std::string::npos;
  return (std::signbit(value) && !rounded_to_zero ? "-" : "") + digits;
}

}  // namespace reference
