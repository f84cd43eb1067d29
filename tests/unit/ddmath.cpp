#include "ddmath.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <iterator>

// The error-free transformations below need each binary64 operation rounded to binary64, not held
// wider (as the x87 registers of 32-bit x86 would hold it without SSE2 arithmetic).
static_assert(FLT_EVAL_METHOD == 0, "binary64 arithmetic must round to binary64: build with -mfpmath=sse");

namespace dd {
namespace {

// ln 2 = kLn2Part1 + kLn2Part2 + kLn2Part3 + O(2^-144); the first two parts have 42 significant bits,
// so k * part is exact for |k| <= 2048, the third is the rest rounded to 53 bits.
constexpr double kLn2Part1 = 0x1.62e42fefa3800p-1;
constexpr double kLn2Part2 = 0x1.ef35793c76800p-45;
constexpr double kLn2Part3 = -0x1.9ff0342542fc3p-90;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;  // 1 / ln 2 rounded; it only picks k
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;   // sqrt(2) rounded up
// Adding and subtracting 1.5 * 2^52 rounds a value below 2^51 to the nearest integer.
constexpr double kRoundToInteger = 0x1.8p52;

// --- Error-free transformations and double-double operations ---------------------------------

// a + b exactly, for |a| >= |b| or a == 0.
DoubleDouble fast_two_sum(double a, double b) {
  double sum = a + b;
  return {sum, b - (sum - a)};
}

// a + b exactly, for any a and b.
DoubleDouble two_sum(double a, double b) {
  double sum = a + b;
  double b_part = sum - a;
  double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

// The integer significand of a finite nonzero binary64 as it stands, its leading bit at 52 (a
// subnormal's shifted up), and the biased exponent that goes with it: bits = m 2^(exponent - 1075).
std::uint64_t significand(std::uint64_t bits, int& exponent) {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  exponent = static_cast<int>(bits >> 52) & 0x7FF;
  std::uint64_t m = bits & kFraction;
  if (exponent != 0) return m | (kFraction + 1);
  int shift = std::countl_zero(m) - 11;
  exponent = 1 - shift;
  return m << shift;
}

// a * b exactly, for a product zero or in [2^-969, 2^1023]: the product rounded, and the rest,
// which binary64 then holds exactly. With a = ma 2^ea, b = mb 2^eb and the rounded product
// mh 2^(ea + eb + s) (significands of 53 bits), the rest is (ma mb - mh 2^s) 2^(ea + eb), at most
// half a unit of the product: |ma mb - mh 2^s| <= 2^52, so the low 64 bits of the two integer
// products give it exactly; an exact product's rest is +0. For a product below 2^-969, whose rest
// lies below the normal range, and for a product that is not normal, the rest is taken as +0, even
// where a subnormal would hold it exactly, so that the pair may fall short of the product. The kernels
// stay far inside: their products are zero or from about 2^-170 (s z / 3 in ln x of x next to 1)
// up to 2^11, and pow's y ln x has y one of the program's constants (2^-900 < |y| < 2^900 at most).
DoubleDouble two_prod(double a, double b) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  double product = a * b;
  auto product_bits = std::bit_cast<std::uint64_t>(product);
  int product_exponent = static_cast<int>(product_bits >> 52) & 0x7FF;
  if (product_exponent == 0 || product_exponent == 0x7FF) return {product, 0};
  int a_exponent = 0;
  int b_exponent = 0;
  std::uint64_t exact = significand(std::bit_cast<std::uint64_t>(a), a_exponent) *
                        significand(std::bit_cast<std::uint64_t>(b), b_exponent);  // the low 64 bits
  // mh 2^s, s = 52, 53 or 54 (after a carry): only mh's low 12 bits reach the low 64 bits.
  std::uint64_t rounded = product_bits << (product_exponent - a_exponent - b_exponent + 1075);
  auto rest = static_cast<std::int64_t>(exact - rounded);
  if (rest == 0) return {product, 0};
  std::uint64_t sign = (product_bits ^ (rest < 0 ? kSign : 0)) & kSign;
  std::uint64_t magnitude =
      rest < 0 ? 0 - static_cast<std::uint64_t>(rest) : static_cast<std::uint64_t>(rest);
  // rest = magnitude 2^(ea + eb) = magnitude 2^(scale - 1074): normalised, its leading bit to 52,
  // as far as the exponent field allows, and with the exponent field less one (the leading bit
  // adds the one, a subnormal has none).
  int scale = a_exponent + b_exponent - 1076;
  if (scale < 0) return {product, 0};  // the rest underflows: a product below 2^-969
  int normalise = std::min(std::countl_zero(magnitude) - 11, scale);
  auto bits = sign | ((static_cast<std::uint64_t>(scale - normalise) << 52) + (magnitude << normalise));
  return {product, std::bit_cast<double>(bits)};
}

// a + b with a relative error of a few 2^-106 whatever the signs.
DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble high = two_sum(a.hi, b.hi);
  DoubleDouble low = two_sum(a.lo, b.lo);
  DoubleDouble sum = fast_two_sum(high.hi, high.lo + low.hi);
  return fast_two_sum(sum.hi, sum.lo + low.lo);
}

// a + b where |b| is well below |a| (a Horner step onto a constant): error near 2^-105 |a|.
DoubleDouble add_small(DoubleDouble a, DoubleDouble b) {
  DoubleDouble sum = two_sum(a.hi, b.hi);
  return fast_two_sum(sum.hi, sum.lo + (a.lo + b.lo));
}

DoubleDouble mul(DoubleDouble a, DoubleDouble b) {
  DoubleDouble product = two_prod(a.hi, b.hi);
  return fast_two_sum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble square(DoubleDouble a) {
  DoubleDouble product = two_prod(a.hi, a.hi);
  return fast_two_sum(product.hi, product.lo + 2 * (a.hi * a.lo));
}

DoubleDouble times_power_of_two(DoubleDouble a, double power) { return {a.hi * power, a.lo * power}; }

// a / b for a double a and b.hi != 0: one quotient digit, its exact remainder, a second digit.
DoubleDouble div(double a, DoubleDouble b) {
  double first = a / b.hi;
  DoubleDouble product = two_prod(first, b.hi);
  double remainder = ((a - product.hi) - product.lo) - first * b.lo;
  return fast_two_sum(first, remainder / b.hi);
}

// --- ln x ----------------------------------------------------------------------------------------

// 1/(2j+1) for j = 1..9 as double-doubles: the terms of 2 atanh s whose weight z^j/(2j+1),
// z = s^2 <= 2^-5.08, exceeds 2^-53 and so need more than binary64.
constexpr DoubleDouble kOddReciprocals[] = {
    {0x1.5555555555555p-2, 0x1.5555555555555p-56},   // 1/3
    {0x1.999999999999ap-3, -0x1.999999999999ap-57},  // 1/5
    {0x1.2492492492492p-3, 0x1.2492492492492p-57},   // 1/7
    {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},   // 1/9
    {0x1.745d1745d1746p-4, -0x1.745d1745d1746p-59},  // 1/11
    {0x1.3b13b13b13b14p-4, -0x1.3b13b13b13b14p-58},  // 1/13
    {0x1.1111111111111p-4, 0x1.1111111111111p-60},   // 1/15
    {0x1.e1e1e1e1e1e1ep-5, 0x1.e1e1e1e1e1e1ep-61},   // 1/17
    {0x1.af286bca1af28p-5, 0x1.af286bca1af28p-59},   // 1/19
};
// 1/(2j+1) for j = 10..20 rounded to binary64: weight below 2^-55, and z^21/43 < 2^-112 ends it.
constexpr double kOddReciprocalTail[] = {
    0x1.8618618618618p-5,  // 1/21
    0x1.642c8590b2164p-5,  // 1/23
    0x1.47ae147ae147bp-5,  // 1/25
    0x1.2f684bda12f68p-5,  // 1/27
    0x1.1a7b9611a7b96p-5,  // 1/29
    0x1.0842108421084p-5,  // 1/31
    0x1.f07c1f07c1f08p-6,  // 1/33
    0x1.d41d41d41d41dp-6,  // 1/35
    0x1.bacf914c1bad0p-6,  // 1/37
    0x1.a41a41a41a41ap-6,  // 1/39
    0x1.8f9c18f9c18fap-6,  // 1/41
};

// ln m for m in [sqrt(1/2), sqrt(2)] as 2 atanh s = 2 (s + s z / 3 + s z^2 / 5 + ...), s = (m-1)/(m+1).
// m - 1 and m + 1 are exact, s is within 3 * 2^-105 relative, and every later error is scaled
// by the weight z/3 < 2^-6.6 of the terms after s, so the relative error stays near 2^-103
// even where ln m is tiny.
DoubleDouble log_near_one(double m) {
  DoubleDouble s = div(m - 1, two_sum(m, 1));
  DoubleDouble z = square(s);
  double tail = 0;
  for (auto j = std::ssize(kOddReciprocalTail) - 1; j >= 0; --j) tail = kOddReciprocalTail[j] + z.hi * tail;
  DoubleDouble series = add_small(kOddReciprocals[8], mul(tail, z));
  for (int j = 7; j >= 0; --j) series = add_small(kOddReciprocals[j], mul(z, series));
  DoubleDouble half_log = add(s, mul(s, mul(z, series)));
  return times_power_of_two(half_log, 2);
}

// k ln 2 + y for |y| <= ln(2)/2: k times the first two parts of ln 2 is exact, the two sums are
// exact, so only the gathered low parts round (below 2^-104 |k ln 2 + y|). k = 0 returns y.
DoubleDouble add_multiple_of_ln2(int k, DoubleDouble y) {
  double multiple = k;
  DoubleDouble first = two_sum(multiple * kLn2Part1, y.hi);
  DoubleDouble second = two_sum(first.hi, multiple * kLn2Part2);
  double low = (first.lo + second.lo) + (y.lo + multiple * kLn2Part3);
  return fast_two_sum(second.hi, low);
}

// --- e^u -----------------------------------------------------------------------------------------

// e^r - 1 for |r| <= ln(2)/2 + 2^-40 comes from a = r / 2^6 and six doublings e^2a - 1 = 2p + p^2.
constexpr int kHalvings = 6;
constexpr double kHalving = 0x1p-6;
// 1/k! for k = 3..6 as double-doubles: with |a| < 2^-7.5 the weight a^(k-1)/k! of these terms
// exceeds 2^-53.
constexpr DoubleDouble kInverseFactorials[] = {
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},    // 1/3!
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},    // 1/4!
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},    // 1/5!
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},  // 1/6!
};
// 1/k! for k = 7..11 rounded to binary64: weight below 2^-57, and a^11/12! < 2^-111 ends it.
constexpr double kInverseFactorialTail[] = {
    0x1.a01a01a01a01ap-13,  // 1/7!
    0x1.a01a01a01a01ap-16,  // 1/8!
    0x1.71de3a556c734p-19,  // 1/9!
    0x1.27e4fb7789f5cp-22,  // 1/10!
    0x1.ae64567f544e4p-26,  // 1/11!
};

// e^a - 1 = a + a^2 (1/2 + a (1/3! + a (1/4! + ...))) for |a| < 2^-7.5, relative error near 2^-104.
DoubleDouble expm1_small(DoubleDouble a) {
  double tail = 0;
  for (auto k = std::ssize(kInverseFactorialTail) - 1; k >= 0; --k)
    tail = kInverseFactorialTail[k] + a.hi * tail;
  DoubleDouble series = add_small(kInverseFactorials[3], mul(tail, a));
  for (int k = 2; k >= 0; --k) series = add_small(kInverseFactorials[k], mul(a, series));
  series = add_small({0.5, 0}, mul(a, series));
  return add(a, mul(a, mul(a, series)));
}

// e^r - 1 for |r| <= ln(2)/2 + 2^-40. A doubling keeps the relative error of p: the error of
// 2p + p^2 is (2 + 2p) dp, so each step multiplies it by at most 1 + p/(2 + p) < 1.18, and adds
// a few 2^-106 of its own; the six steps stay below 2^-101.
DoubleDouble expm1_reduced(DoubleDouble r) {
  DoubleDouble p = expm1_small(times_power_of_two(r, kHalving));
  for (int i = 0; i < kHalvings; ++i) p = add(times_power_of_two(p, 2), square(p));
  return p;
}

}  // namespace

// The product's error term is exact; a * b.lo and the final sum round, each below 2^-105.
DoubleDouble mul(double a, DoubleDouble b) {
  DoubleDouble product = two_prod(a, b.hi);
  return fast_two_sum(product.hi, product.lo + a * b.lo);
}

// x = m 2^k with m in [sqrt(1/2), sqrt(2)], read from the bits; ln x = k ln 2 + ln m.
DoubleDouble log(double x) {
  constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t kExponentOfOne = std::uint64_t{1023} << 52;
  auto bits = std::bit_cast<std::uint64_t>(x);
  int k = static_cast<int>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & kFractionBits) | kExponentOfOne);
  if (m > kSqrt2) {
    m *= 0.5;
    ++k;
  }
  return add_multiple_of_ln2(k, log_near_one(m));
}

// u = k ln 2 + r with k the integer nearest u.hi / ln 2. u.hi - k part1 is exact (both are
// multiples of ulp(u.hi), the difference below 2^-1.5), the two sums are exact, and the rest is
// below 2^-106 absolute, which is the relative error that r passes on to e^u = 2^k e^r.
Scaled exp(DoubleDouble u) {
  double k = (u.hi * kInvLn2 + kRoundToInteger) - kRoundToInteger;
  DoubleDouble first = two_sum(u.hi - k * kLn2Part1, u.lo);
  DoubleDouble second = two_sum(first.hi, -k * kLn2Part2);
  double low = (first.lo + second.lo) - k * kLn2Part3;
  DoubleDouble r = two_sum(second.hi, low);  // second.hi may be tiny when u is near k ln 2
  DoubleDouble value = add({1, 0}, expm1_reduced(r));
  return {value, static_cast<int>(k)};
}

}  // namespace dd
