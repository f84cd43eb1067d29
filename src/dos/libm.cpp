// The maths functions of the DOS build's runtime: ldexp and frexp (the formatter's), on the bits
// of binary64 and the soft-float operations.
#include <bit>
#include <cstdint>

#include "runtime.h"

namespace {

constexpr int kFractionBits = 52;
constexpr int kExponentMask = 0x7FF;
constexpr int kBias = 1023;

int biased_exponent(double x) {
  return static_cast<int>(std::bit_cast<std::uint64_t>(x) >> kFractionBits) & kExponentMask;
}

}  // namespace

extern "C" {

// x times 2^exponent, rounded once: the scaling in steps that stay exact, the last one rounding.
double SHELLWALL_RT(ldexp)(double x, int exponent) {
  if (exponent > 1023) {
    x *= 0x1p1023;
    exponent -= 1023;
    if (exponent > 1023) {
      x *= 0x1p1023;
      exponent -= 1023;
      if (exponent > 1023) exponent = 1023;
    }
  } else if (exponent < -1022) {
    // Down to 2^-969 first (2^-1022 times 2^53): a subnormal result is rounded in the last step alone.
    x *= 0x1p-1022 * 0x1p53;
    exponent += 1022 - 53;
    if (exponent < -1022) {
      x *= 0x1p-1022 * 0x1p53;
      exponent += 1022 - 53;
      if (exponent < -1022) exponent = -1022;
    }
  }
  return x * std::bit_cast<double>(static_cast<std::uint64_t>(kBias + exponent) << kFractionBits);
}

double SHELLWALL_RT(frexp)(double x, int* exponent) {
  int biased = biased_exponent(x);
  if (biased == 0) {
    if (x == 0) {
      *exponent = 0;
      return x;
    }
    x *= 0x1p64;  // a subnormal: normal after this exact scaling
    biased = biased_exponent(x) - 64;
  } else if (biased == kExponentMask) {
    *exponent = 0;  // unspecified for an infinity or a NaN; the value comes back as it is
    return x;
  }
  *exponent = biased - (kBias - 1);
  auto bits = std::bit_cast<std::uint64_t>(x);
  bits = (bits & ~(static_cast<std::uint64_t>(kExponentMask) << kFractionBits)) |
         static_cast<std::uint64_t>(kBias - 1) << kFractionBits;
  return std::bit_cast<double>(bits);
}

}  // extern "C"
