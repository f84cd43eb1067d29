// Unsigned 128-bit integers for the exact significands of the extended arithmetic and the digits of
// the formatter: the same results on every processor.
//
// UInt128 is the one type the code uses. Where the compiler has a 128-bit integer type (64-bit
// targets of g++ and clang) it wraps that one, and each operation is an instruction or two; on
// 32-bit targets it is Portable128, two 64-bit halves: the 64x64->128 product from four 32x32->64
// products, as Berkeley SoftFloat forms its 128-bit products, and the division by a 64-bit divisor
// as 32-bit quotient digits, each estimated and corrected (Knuth's algorithm D).
// Portable128 is built everywhere, and the tests check it against the compiler's type.
//
// What they promise, alike:
//   - + and - wrap modulo 2^128; & and | act on the bits; the comparisons are those of the values;
//   - << and >> take counts from 0 to 127 (a count of 128 or more is not allowed);
//   - product(a, b) is the exact 128-bit product of two 64-bit integers;
//   - x / d and x % d, for a 64-bit d other than 0, are the quotient (all 128 bits) and remainder.
//
// divide_step(high, low, d) is the division that a 386 does in one instruction (DIV r/m32): the
// 64-bit high * 2^32 + low by a 32-bit d, for high < d so that the quotient has 32 bits. The
// portable division is built from it; on 32-bit x86 it is that instruction, elsewhere a 64-bit /.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <type_traits>

namespace wide {

constexpr std::uint32_t divide_step(std::uint32_t high, std::uint32_t low, std::uint32_t divisor,
                                    std::uint32_t& remainder) {
#if defined(__i386__) && defined(__GNUC__)
  if (!std::is_constant_evaluated()) {
    std::uint32_t quotient = 0;
    __asm__("divl %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor) : "cc");
    return quotient;
  }
#endif
  std::uint64_t dividend = static_cast<std::uint64_t>(high) << 32 | low;
  remainder = static_cast<std::uint32_t>(dividend % divisor);
  return static_cast<std::uint32_t>(dividend / divisor);
}

class Portable128 {
 public:
  constexpr Portable128() = default;
  constexpr Portable128(std::uint64_t low) : low_(low) {}  // NOLINT(google-explicit-constructor)
  constexpr Portable128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  friend constexpr Portable128 operator+(Portable128 a, Portable128 b) {
    std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1u : 0u), low};
  }
  friend constexpr Portable128 operator-(Portable128 a, Portable128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1u : 0u), a.low_ - b.low_};
  }
  friend constexpr Portable128 operator&(Portable128 a, Portable128 b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr Portable128 operator|(Portable128 a, Portable128 b) {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  friend constexpr Portable128 operator<<(Portable128 a, int count) {
    if (count == 0) return a;
    if (count >= 64) return {a.low_ << (count - 64), 0};
    return {a.high_ << count | a.low_ >> (64 - count), a.low_ << count};
  }
  friend constexpr Portable128 operator>>(Portable128 a, int count) {
    if (count == 0) return a;
    if (count >= 64) return {0, a.high_ >> (count - 64)};
    return {a.high_ >> count, a.low_ >> count | a.high_ << (64 - count)};
  }
  // The high half first, so that the member-wise order is the order of the values.
  friend constexpr bool operator==(Portable128, Portable128) = default;
  friend constexpr auto operator<=>(Portable128, Portable128) = default;

  static constexpr Portable128 product(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
    std::uint64_t a0 = a & kHalf, a1 = a >> 32, b0 = b & kHalf, b1 = b >> 32;
    std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    std::uint64_t middle = (p00 >> 32) + (p01 & kHalf) + (p10 & kHalf);  // below 3 * 2^32
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & kHalf)};
  }

  friend constexpr Portable128 operator/(Portable128 a, std::uint64_t divisor) {
    std::uint64_t rest = 0;
    if (a.high_ < divisor) return divide_narrow(a.high_, a.low_, divisor, rest);  // the common case
    std::uint64_t low = divide_narrow(a.high_ % divisor, a.low_, divisor, rest);
    return {a.high_ / divisor, low};
  }
  friend constexpr std::uint64_t operator%(Portable128 a, std::uint64_t divisor) {
    std::uint64_t rest = 0;
    divide_narrow(a.high_ < divisor ? a.high_ : a.high_ % divisor, a.low_, divisor, rest);
    return rest;
  }

 private:
  // (high * 2^64 + low) / divisor for high < divisor, so that the quotient has 64 bits; the
  // divisor is normalised (its top bit set), and each 32-bit digit of the quotient is estimated
  // from the top digit of the divisor by divide_step and corrected at most twice.
  static constexpr std::uint64_t divide_narrow(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                               std::uint64_t& remainder) {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    int shift = std::countl_zero(divisor);
    divisor <<= shift;
    std::uint64_t d1 = divisor >> 32, d0 = divisor & (kBase - 1);
    std::uint64_t top = shift == 0 ? high : high << shift | low >> (64 - shift);
    low <<= shift;
    std::uint64_t n1 = low >> 32, n0 = low & (kBase - 1);
    // upper * 2^32 + next over the divisor, for upper below it: the estimate from d1 (at most
    // 2^32 - 1), lowered while it times the divisor exceeds the dividend, which the test of the
    // low digit d0 decides exactly.
    auto digit = [&](std::uint64_t upper, std::uint64_t next) {
      std::uint64_t q = kBase - 1;
      if ((upper >> 32) < d1) {
        std::uint32_t r32 = 0;
        q = divide_step(static_cast<std::uint32_t>(upper >> 32), static_cast<std::uint32_t>(upper),
                        static_cast<std::uint32_t>(d1), r32);
      }
      std::uint64_t r = upper - q * d1;
      while (r < kBase && q * d0 > (r << 32 | next)) {
        --q;
        r += d1;
      }
      return q;
    };
    std::uint64_t q1 = digit(top, n1);
    std::uint64_t middle = (top << 32 | n1) - q1 * divisor;  // the partial remainder, below divisor
    std::uint64_t q0 = digit(middle, n0);
    remainder = ((middle << 32 | n0) - q0 * divisor) >> shift;
    return q1 << 32 | q0;
  }

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__)

class Native128 {
  using Bits = unsigned __int128;

 public:
  constexpr Native128() = default;
  constexpr Native128(std::uint64_t low) : bits_(low) {}  // NOLINT(google-explicit-constructor)
  constexpr Native128(std::uint64_t high, std::uint64_t low) : bits_(static_cast<Bits>(high) << 64 | low) {}

  constexpr std::uint64_t high() const { return static_cast<std::uint64_t>(bits_ >> 64); }
  constexpr std::uint64_t low() const { return static_cast<std::uint64_t>(bits_); }

  friend constexpr Native128 operator+(Native128 a, Native128 b) { return of(a.bits_ + b.bits_); }
  friend constexpr Native128 operator-(Native128 a, Native128 b) { return of(a.bits_ - b.bits_); }
  friend constexpr Native128 operator&(Native128 a, Native128 b) { return of(a.bits_ & b.bits_); }
  friend constexpr Native128 operator|(Native128 a, Native128 b) { return of(a.bits_ | b.bits_); }
  friend constexpr Native128 operator<<(Native128 a, int count) { return of(a.bits_ << count); }
  friend constexpr Native128 operator>>(Native128 a, int count) { return of(a.bits_ >> count); }
  friend constexpr bool operator==(Native128, Native128) = default;
  friend constexpr auto operator<=>(Native128 a, Native128 b) { return a.bits_ <=> b.bits_; }

  static constexpr Native128 product(std::uint64_t a, std::uint64_t b) {
    return of(static_cast<Bits>(a) * b);
  }
  friend constexpr Native128 operator/(Native128 a, std::uint64_t divisor) { return of(a.bits_ / divisor); }
  friend constexpr std::uint64_t operator%(Native128 a, std::uint64_t divisor) {
    return static_cast<std::uint64_t>(a.bits_ % divisor);
  }

 private:
  static constexpr Native128 of(Bits bits) {
    Native128 value;
    value.bits_ = bits;
    return value;
  }

  Bits bits_ = 0;
};

using UInt128 = Native128;
#else
using UInt128 = Portable128;
#endif

}  // namespace wide
