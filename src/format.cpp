#include "format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "uint128.h"

namespace number {
namespace {

constexpr int kDecimals = 6;
constexpr int kSignificantMax = 18;
constexpr int kDigitsMax = 40;

// The words for the values that are not finite: four letters each.
std::size_t put_word(char* out, const char (&word)[5]) {
  std::memcpy(out, word, 4);  // the formatter's texts carry no NUL
  return 4;
}

// floor(magnitude * 10^6), exactly, and where the rest below it stands against one half.
enum class Rest { none, below_half, half, above_half };

constexpr int kMillionthsMax = DBL_MAX_10_EXP + 1 + 6 + 9 + 1;  // digits of DBL_MAX * 10^6, a spare chunk
constexpr int kLimbs = (DBL_MAX_EXP + 20) / 32 + 4;             // DBL_MAX * 10^6 < 2^1044, and room to shift

struct Millionths {
  char digits[kMillionthsMax];  // most significant first; "0" for zero
  int count;
  Rest rest;
};

Rest rest_against_half(wide::UInt128 rest, int shift) {
  if (rest == 0) return Rest::none;
  if (shift >= 128) return Rest::below_half;  // rest < 2^73, half = 2^(shift - 1)
  wide::UInt128 half = wide::UInt128(1) << (shift - 1);
  return rest < half ? Rest::below_half : rest == half ? Rest::half : Rest::above_half;
}

// Decimal digits of value * 2^shift, which may need up to 1044 bits: limbs of 32 bits, least
// significant first, divided by 10^9 for every nine digits.
int decimal_digits(wide::UInt128 value, int shift, char* digits) {
  std::uint32_t limb[kLimbs] = {};
  int limbs = shift / 32, bits = shift % 32;
  for (int i = 0; i < 4; ++i) {
    std::uint64_t part = static_cast<std::uint32_t>((value >> (32 * i)).low());
    limb[i + limbs] |= static_cast<std::uint32_t>(part << bits);
    limb[i + limbs + 1] |= static_cast<std::uint32_t>(part >> (32 - bits));
  }
  int used = limbs + 5;
  while (used > 0 && limb[used - 1] == 0) --used;
  char reversed[kMillionthsMax];
  int n = 0;
  while (used > 0) {
    std::uint64_t chunk = 0;  // the remainder of the division: the next nine digits
    for (int i = used - 1; i >= 0; --i) {
      std::uint64_t current = chunk << 32 | limb[i];
      limb[i] = static_cast<std::uint32_t>(current / 1000000000u);
      chunk = current % 1000000000u;
    }
    while (used > 0 && limb[used - 1] == 0) --used;
    for (int k = 0; k < 9; ++k, chunk /= 10) reversed[n++] = static_cast<char>('0' + chunk % 10);
  }
  while (n > 1 && reversed[n - 1] == '0') --n;
  std::reverse_copy(reversed, reversed + n, digits);
  return n;
}

// floor(magnitude * 10^6) as whole * 2^shift, exactly, and where the rest below it stands.
struct Scaled {
  wide::UInt128 whole;
  int shift;  // from 0 up; not 0 for magnitudes from 2^53 up only, which are integers
  Rest rest;
};

// The magnitude is m * 2^e exactly with m < 2^53, so m * 10^6 < 2^73 is exact in 128 bits; a
// negative e leaves a rest below the integer part, a positive one is a shift left.
Scaled scaled_millionths(double magnitude) {
  auto bits = std::bit_cast<std::uint64_t>(magnitude);
  auto biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) m |= std::uint64_t{1} << 52;
  int e = (biased != 0 ? biased : 1) - 1075;
  wide::UInt128 scaled = wide::UInt128::product(m, 1000000u);
  if (e >= 0) return {scaled, e, Rest::none};
  int shift = -e;
  wide::UInt128 whole = shift < 128 ? scaled >> shift : 0;
  return {whole, 0, rest_against_half(scaled - (shift < 128 ? whole << shift : 0), shift)};
}

Millionths millionths_of(const Scaled& x) {
  Millionths result;  // the digits are written below
  result.rest = x.rest;
  result.count = decimal_digits(x.whole, x.shift, result.digits);
  return result;
}

// Rounds to the millionth, and to 18 significant digits where there are more, ties to even.
void round_millionths(Millionths& x) {
  char* d = x.digits;
  int keep = x.count < kSignificantMax ? x.count : kSignificantMax;
  int next = 0;
  bool beyond = false;
  if (keep < x.count) {
    next = d[keep] - '0';
    beyond = x.rest != Rest::none || std::any_of(d + keep + 1, d + x.count, [](char c) { return c != '0'; });
  } else {
    next = x.rest == Rest::above_half ? 6 : x.rest == Rest::half ? 5 : x.rest == Rest::below_half ? 1 : 0;
  }
  bool odd = ((d[keep - 1] - '0') & 1) != 0;
  std::fill(d + keep, d + x.count, '0');
  if (next < 5 || (next == 5 && !beyond && !odd)) return;
  int i = keep - 1;
  while (i >= 0 && d[i] == '9') d[i--] = '0';
  if (i >= 0) {
    ++d[i];
    return;
  }
  std::memmove(d + 1, d, static_cast<std::size_t>(x.count));  // 99...9 became 100...0
  d[0] = '1';
  ++x.count;
}

// "i.dddddd", at most 40 digits in all, of millionths with more than six digits (the general
// way's magnitudes are from about 4294.97 up; the short way writes the smaller ones).
std::size_t render_millionths(const Millionths& x, char* text) {
  auto integer_digits = static_cast<std::size_t>(x.count - kDecimals);
  auto decimals = static_cast<std::size_t>(std::clamp(kDigitsMax - (x.count - kDecimals), 0, kDecimals));
  std::memcpy(text, x.digits, integer_digits);
  if (decimals == 0) return integer_digits;
  text[integer_digits] = '.';
  std::memcpy(text + integer_digits + 1, x.digits + integer_digits, decimals);
  return integer_digits + 1 + decimals;
}

// "i.dddddd" of rounded millionths that fit 32 bits, written from the last digit back, two digits
// to a division.
std::size_t render_short(std::uint32_t millionths, char* text) {
  char digits[16];  // "4294.967295" at most
  char* first = digits + sizeof digits;
  auto put_pair = [&] {
    auto pair = static_cast<unsigned>(millionths % 100);
    millionths /= 100;
    *--first = static_cast<char>('0' + pair % 10);
    *--first = static_cast<char>('0' + pair / 10);
  };
  for (int i = 0; i < kDecimals / 2; ++i) put_pair();
  *--first = '.';
  while (millionths >= 100) put_pair();
  if (millionths >= 10) {
    put_pair();
  } else {
    *--first = static_cast<char>('0' + millionths);
  }
  auto length = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(text, first, length);
  return length;
}

// The short way, below 2^32 - 1 millionths (about 4294.97; every value of the report): the
// rounded millionths fit 32 bits, so that a 32-bit processor divides them with its own
// instruction, and the 18-digit rule has nothing to round. The rest goes the general way, the
// digits and then their rounding; its millionths have ten digits or more, so never round to zero.
bool takes_the_short_way(const Scaled& scaled) {
  return scaled.shift == 0 && scaled.whole < wide::UInt128(0xFFFFFFFFu);
}

}  // namespace

std::size_t format_fixed6(double value, char* out) {
  if (std::isnan(value)) return put_word(out, std::signbit(value) ? "-NAN" : "+NAN");
  if (std::isinf(value)) return put_word(out, value < 0 ? "-INF" : "+INF");

  Scaled scaled = scaled_millionths(std::fabs(value));
  std::size_t n = 0;
  if (takes_the_short_way(scaled)) {
    auto whole = static_cast<std::uint32_t>(scaled.whole.low());
    bool up = scaled.rest == Rest::above_half || (scaled.rest == Rest::half && (whole & 1) != 0);
    std::uint32_t rounded = whole + (up ? 1 : 0);
    if (std::signbit(value) && rounded != 0) out[n++] = '-';  // a rounded zero carries no sign
    return n + render_short(rounded, out + n);
  }
  if (std::signbit(value)) out[n++] = '-';
  Millionths x = millionths_of(scaled);
  round_millionths(x);
  return n + render_millionths(x, out + n);
}

// The digits from the last one up, then in their order; the magnitude unsigned, so that the most
// negative value has one. (std::to_chars would bring in its code for every base.)
std::size_t format_int(long long value, char* out) {
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (value < 0) magnitude = 0 - magnitude;
  char digits[kIntMax];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t n = 0;
  if (value < 0) out[n++] = '-';
  while (count > 0) out[n++] = digits[--count];
  return n;
}

std::size_t vformat(char* out, std::size_t capacity, const char* fmt, std::va_list args) {
  if (capacity == 0) return 0;
  std::size_t n = 0;
  auto append = [&](const char* text, std::size_t length) {
    std::size_t room = capacity - 1 - n;
    if (length > room) length = room;
    std::memcpy(out + n, text, length);
    n += length;
  };
  char field[kFixedMax];
  for (const char* p = fmt; *p != '\0'; ++p) {
    std::size_t plain = std::strcspn(p, "%");
    if (plain > 0 || p[1] == '\0') {
      plain = plain > 0 ? plain : 1;  // a "%" that ends the format stands for itself
      append(p, plain);
      p += plain - 1;
      continue;
    }
    switch (*++p) {
      case 'i': append(field, format_int(va_arg(args, int), field)); break;
      case 'f': append(field, format_fixed6(va_arg(args, double), field)); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        append(text, std::strlen(text));
        break;
      }
      default: append(p - 1, 2); break;
    }
  }
  out[n] = '\0';
  return n;
}

std::size_t format(char* out, std::size_t capacity, const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::size_t length = vformat(out, capacity, fmt, args);
  va_end(args);
  return length;
}

}  // namespace number
