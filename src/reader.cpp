/*
 * Reads one number in two stages. scan() consumes characters and leaves sign, digits, point
 * position and exponent in a Scanned; value_of() turns that record into an extended value without
 * touching the stream. scan_float() joins the two and narrows to float only at the end, so the
 * digits are not rounded to binary32 before they are scaled. A failed scan leaves through its
 * result before any arithmetic runs. The powers for the scaling are computed in integers at each
 * call, with no table.
 */
#include "reader.h"

#include <bit>
#include <cerrno>
#include <cstdio>

#include "arith.h"
#include "power.h"
#include "reader_internal.h"

namespace number {
namespace {

using streams::InStream;

// The cap also keeps the int sum for the scale in finite_value() near a million at most, so it
// cannot overflow.
constexpr int kPlaceLimit = 1 << 20;  // far beyond any place that leaves a finite nonzero value

bool is_space(int c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
void count_up(int& counter) {
  if (counter < kPlaceLimit) ++counter;
}

// Directly after a sign: the rest of "INF" or "NAN", whose first letter is `first`.
void scan_word(InStream& in, int first, Scanned& number) {
  const char* word = first == 'I' ? "INF" : "NAN";
  for (const char* letter = word + 1; *letter != '\0'; ++letter) {
    int c = in.get();
    // "+IX" loses the sign and the "I"; only "X" goes back, and result keeps its initial 0.
    if (c != *letter) {
      in.unget(c);
      return;  // broken off: no number
    }
  }
  number.kind = first == 'I' ? Scanned::Kind::infinity : Scanned::Kind::nan;
  number.result = 1;
}

// Digits and one point; returns the character after them.
int scan_mantissa(InStream& in, int c, Scanned& number, bool& any_digit) {
  bool point = false;
  bool significant = false;
  int significant_before_point = 0;
  int zeros_after_point = 0;
  for (;; c = in.get()) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    if (c == '0' && !significant) {
      if (point) count_up(zeros_after_point);  // leading zeros only place the point
      continue;
    }
    significant = true;
    // 18 digits stay below 10^18 and so fit 64 bits. A 20-digit integer keeps 18 digits but counts
    // 20 places, which gives scale 2.
    if (number.digits < kMaxDigits) {
      number.mantissa = number.mantissa * 10 + static_cast<unsigned>(c - '0');
      ++number.digits;
    }
    if (!point) count_up(significant_before_point);
  }
  number.before_point = significant_before_point > 0 ? significant_before_point : -zeros_after_point;
  return c;
}

// "e" or "E" already seen: sign and digits; returns the character after them.
int scan_exponent(InStream& in, Scanned& number) {
  int c = in.get();
  bool negative = c == '-';
  if (c == '+' || c == '-') c = in.get();
  int exponent = 0;
  for (; is_digit(c); c = in.get()) {
    // The test comes before the multiplication, so the largest value reached is 49329 and int
    // cannot overflow.
    if (exponent <= kLargestDecimalExponent)
      exponent = exponent * 10 + (c - '0');  // stays beyond once beyond
  }
  number.exponent = negative ? -exponent : exponent;
  return c;
}

fp::ext power_of_ten_value(int k) {
  // This also bounds k for power_of_ten(), whose limb array is sized for 4932.
  if (k > kLargestDecimalExponent) return fp::infinity();
  PowerOfTen power = power_of_ten(k);
  return fp::make(power.significand, power.exponent2);
}

fp::ext finite_value(const Scanned& number) {
  // Tested before the exponent, so "0e9999" is zero and not the largest value.
  if (number.digits == 0) return fp::load(0.0);
  if (number.exponent > kLargestDecimalExponent) return fp::largest();
  if (number.exponent < -kLargestDecimalExponent) return fp::load(0.0);
  // "1234.5" has 5 digits, 4 before the point: scale -1, 12345 / 10. "0.00123" has before_point -2
  // and 3 digits: scale -5, 123 / 10^5.
  int scale = number.exponent + number.before_point - number.digits;
  fp::ext m = fp::load(number.mantissa);
  if (scale == 0) return m;
  if (scale > 0) return fp::mul(m, power_of_ten_value(scale));
  return fp::div(m, power_of_ten_value(-scale));
}

}  // namespace

Scanned scan(InStream& in) {
  Scanned number;
  int c = in.get();
  while (is_space(c)) c = in.get();
  // EOF is decided only before a sign. After a lone "+", kEnd reaches scan_mantissa() as a
  // character that is no digit, and the result is 0.
  if (c == InStream::kEnd) {
    number.result = EOF;
    return number;
  }
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    c = in.get();
    if (c == 'I' || c == 'N') {
      scan_word(in, c, number);
      return number;
    }
  }
  bool any_digit = false;
  c = scan_mantissa(in, c, number, any_digit);
  if (any_digit && (c == 'e' || c == 'E')) c = scan_exponent(in, number);
  in.unget(c);
  number.result = any_digit ? 1 : 0;
  return number;
}

fp::ext value_of(const Scanned& number) {
  fp::ext value = number.kind == Scanned::Kind::infinity ? fp::infinity()
                  : number.kind == Scanned::Kind::nan    ? fp::indefinite()
                                                         : finite_value(number);
  return number.negative ? fp::negate(value) : value;
}

// For k = 1 the limbs hold 5 and the result is {5, 1}, that is 5 * 2^1. Up to k = 27 the power of
// five fits 64 bits and is exact; 5^28 has 66 bits, so two are dropped and exponent2 becomes 30.
PowerOfTen power_of_ten(int k) {
  // 10^k = 5^k * 2^k, with 5^k exact in 32-bit limbs, least significant first.
  constexpr int kLimbs = kLargestDecimalExponent * 2322 / 1000 / 32 + 2;  // log2(5) < 2.322
  constexpr int kFivesPerStep = 13;                                       // 5^13 < 2^32
  std::uint32_t limb[kLimbs] = {1};
  int used = 1;
  for (int left = k; left > 0;) {
    int step = left < kFivesPerStep ? left : kFivesPerStep;
    std::uint32_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= 5;
    std::uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
      std::uint64_t product = std::uint64_t{limb[i]} * factor + carry;
      limb[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limb[used++] = static_cast<std::uint32_t>(carry);
    left -= step;
  }
  int bits = (used - 1) * 32 + std::bit_width(limb[used - 1]);
  auto bit = [&](int i) { return (limb[i / 32] >> (i % 32)) & 1u; };
  int dropped = bits > 64 ? bits - 64 : 0;
  std::uint64_t significand = 0;
  for (int i = bits - 1; i >= dropped; --i) significand = significand << 1 | bit(i);
  if (dropped > 0 && bit(dropped - 1) != 0) {
    bool sticky = false;
    for (int i = 0; i < dropped - 1 && !sticky; ++i) sticky = bit(i) != 0;
    // Exactly halfway (no sticky bit) rounds up only when the significand is odd, which is ties to
    // even.
    if (sticky || (significand & 1u) != 0) {
      if (++significand == 0) {  // carried out of 64 bits
        significand = std::uint64_t{1} << 63;
        ++dropped;
      }
    }
  }
  return {significand, k + dropped};
}

int scan_float(InStream& in, float* target) {
  Scanned number = scan(in);
  if (number.result != 1) return number.result;
  fp::Narrowed stored = fp::store_scanned(value_of(number));
  // A range error still stores the narrowed value and still returns 1; only errno tells the
  // caller.
  if (stored.range_error) errno = fp::kRangeErrno;
  *target = stored.value;
  return 1;
}

int scan_float(float* target) { return scan_float(streams::std_in(), target); }

}  // namespace number
