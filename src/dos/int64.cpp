// The 64-bit integer helpers that clang calls on a 32-bit machine. clang calls the shift helpers
// from code built at -Oz, so this file is built at -O2, where it shifts inline: a helper must not
// call itself.
#include <cstdint>

#include "runtime.h"

namespace {

// Shift and subtract, one quotient bit at a time from the divisor's highest useful position;
// a divisor of 0 gives the quotient all ones and the remainder a, as the division never happens.
std::uint64_t divide(std::uint64_t a, std::uint64_t b, std::uint64_t* remainder) {
  if (b == 0 || a < b) {
    *remainder = a;
    return b == 0 ? ~std::uint64_t{0} : 0;
  }
  if ((a >> 32) == 0) {  // 32 by 32 bits: the machine's own division
    auto a32 = static_cast<std::uint32_t>(a);
    auto b32 = static_cast<std::uint32_t>(b);
    *remainder = a32 % b32;
    return a32 / b32;
  }
  int shift = __builtin_clzll(b) - __builtin_clzll(a);
  std::uint64_t quotient = 0;
  b <<= shift;
  for (int i = 0; i <= shift; ++i) {
    quotient <<= 1;
    if (a >= b) {
      a -= b;
      quotient |= 1;
    }
    b >>= 1;
  }
  *remainder = a;
  return quotient;
}

std::uint64_t magnitude(std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  return value < 0 ? 0 - bits : bits;
}

}  // namespace

extern "C" {

std::uint64_t SHELLWALL_RT(__udivdi3)(std::uint64_t a, std::uint64_t b) {
  std::uint64_t remainder = 0;
  return divide(a, b, &remainder);
}

std::uint64_t SHELLWALL_RT(__umoddi3)(std::uint64_t a, std::uint64_t b) {
  std::uint64_t remainder = 0;
  divide(a, b, &remainder);
  return remainder;
}

std::int64_t SHELLWALL_RT(__divdi3)(std::int64_t a, std::int64_t b) {
  std::uint64_t remainder = 0;
  std::uint64_t quotient = divide(magnitude(a), magnitude(b), &remainder);
  return static_cast<std::int64_t>((a < 0) != (b < 0) ? 0 - quotient : quotient);
}

std::int64_t SHELLWALL_RT(__moddi3)(std::int64_t a, std::int64_t b) {
  std::uint64_t remainder = 0;
  divide(magnitude(a), magnitude(b), &remainder);
  return static_cast<std::int64_t>(a < 0 ? 0 - remainder : remainder);
}

std::uint64_t SHELLWALL_RT(__ashldi3)(std::uint64_t a, int shift) { return a << shift; }
std::uint64_t SHELLWALL_RT(__lshrdi3)(std::uint64_t a, int shift) { return a >> shift; }
std::int64_t SHELLWALL_RT(__ashrdi3)(std::int64_t a, int shift) { return a >> shift; }

}  // extern "C"
