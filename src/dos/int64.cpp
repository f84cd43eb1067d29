// The 64-bit integer helpers that clang calls on a 32-bit machine. clang calls the shift helpers
// from code built at -Oz, so this file is built at -O2, where it shifts inline: a helper must not
// call itself. A divisor of 0 is undefined, as for the machine's own division.
#include <cstdint>

#include "runtime.h"

namespace {

// The 386's divl: high:low (high below divisor) by divisor, the quotient and the remainder.
std::uint32_t divide_64_by_32(std::uint32_t high, std::uint32_t low, std::uint32_t divisor,
                              std::uint32_t* remainder) {
  std::uint32_t quotient = 0;
  asm("divl %4" : "=a"(quotient), "=d"(*remainder) : "a"(low), "d"(high), "rm"(divisor));
  return quotient;
}

// With the processor's 64-by-32-bit division: a 32-bit divisor takes two, a longer one an
// estimate from its top 32 bits (normalised) that is at most one too large, then corrected.
std::uint64_t divide(std::uint64_t a, std::uint64_t b, std::uint64_t* remainder) {
  if ((b >> 32) == 0) {
    auto divisor = static_cast<std::uint32_t>(b);
    auto high = static_cast<std::uint32_t>(a >> 32);
    std::uint32_t rest = high % divisor;
    std::uint32_t low_rest = 0;
    std::uint32_t low = divide_64_by_32(rest, static_cast<std::uint32_t>(a), divisor, &low_rest);
    *remainder = low_rest;
    return static_cast<std::uint64_t>(high / divisor) << 32 | low;
  }
  int shift = __builtin_clz(static_cast<std::uint32_t>(b >> 32));
  auto top = static_cast<std::uint32_t>((b << shift) >> 32);
  std::uint64_t half = a >> 1;  // so that the estimate fits in 32 bits
  std::uint32_t unused = 0;
  std::uint64_t estimate =
      divide_64_by_32(static_cast<std::uint32_t>(half >> 32), static_cast<std::uint32_t>(half), top, &unused);
  std::uint64_t quotient = (estimate << shift) >> 31;
  if (quotient != 0) --quotient;
  if (a - quotient * b >= b) ++quotient;
  *remainder = a - quotient * b;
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
