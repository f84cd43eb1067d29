// The maths functions of the DOS build's runtime: sqrt, ldexp, frexp, trunc and fmod, on the bits
// of binary64 and the soft-float operations.
#include <bit>
#include <cstdint>

#include "runtime.h"

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr int kFractionBits = 52;
constexpr int kExponentMask = 0x7FF;
constexpr int kBias = 1023;

int biased_exponent(double x) {
  return static_cast<int>(std::bit_cast<std::uint64_t>(x) >> kFractionBits) & kExponentMask;
}

// The significand of a finite nonzero x as an integer and its exponent: x = m * 2^e, m from 2^52
// up, below 2^53.
std::uint64_t significand(double x, int* e) {
  auto bits = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
  int biased = static_cast<int>(bits >> kFractionBits);
  std::uint64_t m = bits & ((std::uint64_t{1} << kFractionBits) - 1);
  if (biased == 0) {  // subnormal: normalised here
    biased = 1;
    while ((m >> kFractionBits) == 0) {
      m <<= 1;
      --biased;
    }
  } else {
    m |= std::uint64_t{1} << kFractionBits;
  }
  *e = biased - kBias - kFractionBits;
  return m;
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

double SHELLWALL_RT(trunc)(double x) {
  int unbiased = biased_exponent(x) - kBias;
  auto bits = std::bit_cast<std::uint64_t>(x);
  if (biased_exponent(x) == kExponentMask) return x + x;  // an infinity, or a NaN quieted
  if (unbiased >= kFractionBits) return x;                // an integer already
  if (unbiased < 0) return std::bit_cast<double>(bits & kSignBit);
  std::uint64_t fraction = (std::uint64_t{1} << (kFractionBits - unbiased)) - 1;
  return std::bit_cast<double>(bits & ~fraction);
}

// The remainder of x / y with the quotient truncated, exact: the significands' long division.
double SHELLWALL_RT(fmod)(double x, double y) {
  int x_exponent = biased_exponent(x);
  if (x_exponent == kExponentMask || y != y || y == 0) return (x * y) / (x * y);  // NaN, as the hardware's
  if (biased_exponent(y) == kExponentMask || x == 0) return x;                    // y infinite, or x zero
  int ex = 0;
  int ey = 0;
  std::uint64_t mx = significand(x, &ex);
  std::uint64_t my = significand(y, &ey);
  if (ex < ey || (ex == ey && mx < my)) return x;
  for (; ex > ey; --ex) {
    if (mx >= my) mx -= my;
    mx <<= 1;
  }
  if (mx >= my) mx -= my;
  double remainder = mx == 0 ? 0.0 : SHELLWALL_RT(ldexp)(static_cast<double>(mx), ey);
  return std::bit_cast<std::uint64_t>(x) & kSignBit ? -remainder : remainder;
}

// Correctly rounded: the root's bits one at a time (the restoring method, the remainder shifted
// so that it stays within 64 bits), two bits beyond the 53 and the remainder for rounding.
double SHELLWALL_RT(sqrt)(double x) {
  if (x != x || x == 0 || biased_exponent(x) == kExponentMask) {
    return x < 0 ? (x - x) / (x - x) : x + x;  // NaN quieted, +-0 and +inf kept, -inf invalid
  }
  if (x < 0) return (x - x) / (x - x);  // the default NaN
  int e = 0;
  std::uint64_t remainder = significand(x, &e) << 2;  // x = remainder * 2^(e - 2)
  if ((e & 1) != 0) {
    remainder <<= 1;
    --e;
  }
  // remainder from 2^54 up, below 2^56: the root from 2^54 up, below 2^55, scaled by 2^-27.
  std::uint64_t root = 0;
  std::uint64_t partial = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 54; bit != 0; bit >>= 1) {
    std::uint64_t trial = partial + bit;
    if (trial <= remainder) {
      partial = trial + bit;
      remainder -= trial;
      root += bit;
    }
    remainder <<= 1;
  }
  std::uint64_t rounded = root >> 2;
  std::uint64_t beyond = root & 3;
  if (beyond > 2 || (beyond == 2 && (remainder != 0 || (rounded & 1) != 0))) ++rounded;
  return SHELLWALL_RT(ldexp)(static_cast<double>(rounded), (e - 2) / 2 - 27 + 2);
}

}  // extern "C"
