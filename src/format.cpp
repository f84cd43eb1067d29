#include "format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace number {
namespace {

constexpr int kDecimals = 6;
constexpr int kSignificantMax = 18;
constexpr int kDigitsMax = 40;

std::size_t put_word(char* out, const char* word) {
  std::size_t length = std::strlen(word);
  std::copy_n(word, length, out);  // the formatter's texts carry no NUL
  return length;
}

// The decimal exponent of "d.ddde+XX" as std::to_chars writes it.
int exponent_of(const char* scientific, const char* end) {
  const char* e = static_cast<const char*>(std::memchr(scientific, 'e', end - scientific));
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  return exponent;
}

// A magnitude of 10^12 or more: six decimals would ask for more than 18 significant digits, so
// the value is rounded to 18 and the later positions print as zeros.
std::size_t render_significant(const char* scientific, int integer_digits, char* text) {
  char digits[kSignificantMax];
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, kSignificantMax - 1);  // past "d."
  auto digit_at = [&](int place) { return place < kSignificantMax ? digits[place] : '0'; };

  int decimals = kDigitsMax - integer_digits;
  decimals = decimals < 0 ? 0 : (decimals > kDecimals ? kDecimals : decimals);
  std::size_t n = 0;
  for (int place = 0; place < integer_digits; ++place) text[n++] = digit_at(place);
  if (decimals == 0) return n;
  text[n++] = '.';
  for (int place = integer_digits; place < integer_digits + decimals; ++place) {
    text[n++] = digit_at(place);
  }
  return n;
}

// The digits of a finite magnitude, without a sign.
std::size_t render_magnitude(double magnitude, char* text) {
  // Below 10^12 six decimals need at most 18 significant digits, and no double below it rounds
  // up to 10^12 at 18 digits: the plain six-decimal rounding is the whole rule.
  if (magnitude < 1e12) {
    auto fixed = std::to_chars(text, text + kFixedMax, magnitude, std::chars_format::fixed, kDecimals);
    return static_cast<std::size_t>(fixed.ptr - text);
  }
  char scientific[32];  // "d." 17 digits "e+ddd"
  auto sci = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                           std::chars_format::scientific, kSignificantMax - 1);
  return render_significant(scientific, exponent_of(scientific, sci.ptr) + 1, text);
}

}  // namespace

std::size_t format_fixed6(double value, char* out) {
  if (std::isnan(value)) return put_word(out, std::signbit(value) ? "-NAN" : "+NAN");
  if (std::isinf(value)) return put_word(out, value < 0 ? "-INF" : "+INF");

  char text[kFixedMax];
  std::size_t length = render_magnitude(std::fabs(value), text);
  // A rounded form of zero carries no sign, whatever the sign of the value.
  bool rounds_to_zero =
      std::find_if(text, text + length, [](char c) { return c >= '1' && c <= '9'; }) == text + length;
  std::size_t n = 0;
  if (std::signbit(value) && !rounds_to_zero) out[n++] = '-';
  std::memcpy(out + n, text, length);
  return n + length;
}

std::size_t format_int(long long value, char* out) {
  auto result = std::to_chars(out, out + kIntMax, value);
  return static_cast<std::size_t>(result.ptr - out);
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
      case 'i':
      case 'd': append(field, format_int(va_arg(args, int), field)); break;
      case 'f': append(field, format_fixed6(va_arg(args, double), field)); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        append(text, std::strlen(text));
        break;
      }
      case '%': append(p, 1); break;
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
