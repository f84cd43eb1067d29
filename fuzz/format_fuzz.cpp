// Fuzzes the report's "%f": a 32-bit pattern is a float, widened to double as the report does
// (an 8-byte input is a double pattern, for the formatter's full range; either one least
// significant byte first, on every processor). The text is checked against the exact value with
// rational arithmetic: the special words exactly for infinities and NaNs; otherwise the form
// -?[0-9]+(.[0-9]{1,6})? with no leading zero and no "-" on zero, as many decimals as fit in 40
// digits (at most six), and the printed number within half a unit of its last digit from the exact
// value (of the 18th significant digit for larger values, all later digits 0), an exact tie on the
// even digit.
#include <gmp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "format.h"

namespace {

constexpr int kDecimals = 6;
constexpr int kSignificant = 18;
constexpr int kDigits = 40;
constexpr double kLongZeros = 1e300;  // "100000000000000005" and 283 zeros

[[noreturn]] void fail(double value, std::string_view text, const char* what) {
  std::fprintf(stderr, "format_fuzz: %a printed \"%.*s\": %s\n", value, static_cast<int>(text.size()),
               text.data(), what);
  std::abort();
}

struct Rational {
  mpq_t q;
  Rational() { mpq_init(q); }
  ~Rational() { mpq_clear(q); }
  Rational(const Rational&) = delete;
  Rational& operator=(const Rational&) = delete;
};

// 10^k as a rational, k of either sign.
void power_of_ten(mpq_t out, int k) {
  mpz_t power;
  mpz_init(power);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(k < 0 ? -k : k));
  mpq_set_ui(out, 1, 1);
  if (k < 0) {
    mpq_set_den(out, power);
  } else {
    mpq_set_num(out, power);
  }
  mpz_clear(power);
}

// The count of digits of the integer part of a non-negative rational (0 below 1).
int integer_digits(const mpq_t value) {
  mpz_t whole;
  mpz_init(whole);
  mpz_tdiv_q(whole, mpq_numref(value), mpq_denref(value));
  int digits = 0;
  if (mpz_sgn(whole) != 0) {
    std::unique_ptr<char, decltype(&std::free)> text(mpz_get_str(nullptr, 10, whole), &std::free);
    digits = static_cast<int>(std::strlen(text.get()));
  }
  mpz_clear(whole);
  return digits;
}

struct Form {
  bool negative = false;
  std::string integer;
  std::string decimals;
};

bool all_digits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// -?[0-9]+(\.[0-9]{1,6})?
bool parse(std::string_view text, Form& form) {
  form.negative = !text.empty() && text[0] == '-';
  if (form.negative) text.remove_prefix(1);
  std::size_t point = text.find('.');
  form.integer = text.substr(0, point);
  if (point != std::string_view::npos) {
    form.decimals = text.substr(point + 1);
    if (form.decimals.empty() || form.decimals.size() > kDecimals) return false;
  }
  return !form.integer.empty() && all_digits(form.integer) && all_digits(form.decimals);
}

// The form of a finite value's text: the digits, no leading zero, as many decimals as fit.
Form check_form(double value, std::string_view text) {
  Form form;
  if (!parse(text, form)) fail(value, text, "not of the form -?digits(.digits)");
  if (form.integer.size() > 1 && form.integer[0] == '0') fail(value, text, "leading zero");
  int fit = kDigits - static_cast<int>(form.integer.size());
  std::size_t decimals = fit < 0 ? 0 : (fit > kDecimals ? kDecimals : fit);
  if (form.decimals.size() != decimals) fail(value, text, "wrong count of decimals");
  return form;
}

// The printed number against the exact value: whole units of the last digit kept, at most half a
// unit away, a tie on the even digit, and a "-" only on a nonzero text of a negative value.
void check_finite(double value, std::string_view text) {
  Form form = check_form(value, text);
  Rational exact, printed, unit, error, steps;
  mpq_set_d(exact.q, std::fabs(value));
  std::string digits = form.integer + form.decimals;
  mpz_set_str(mpq_numref(printed.q), digits.c_str(), 10);
  power_of_ten(unit.q, -static_cast<int>(form.decimals.size()));
  mpq_mul(printed.q, printed.q, unit.q);

  int whole_digits = integer_digits(exact.q);
  bool rounded_to_significant = whole_digits + kDecimals > kSignificant;
  power_of_ten(unit.q, rounded_to_significant ? whole_digits - kSignificant : -kDecimals);
  mpq_div(steps.q, printed.q, unit.q);
  bool whole_steps = mpz_cmp_ui(mpq_denref(steps.q), 1) == 0;
  if (!whole_steps) fail(value, text, "a digit after the last one kept is not 0");

  mpq_sub(error.q, printed.q, exact.q);
  mpq_abs(error.q, error.q);
  mpq_mul_2exp(error.q, error.q, 1);  // twice the error against one unit
  int against_half = mpq_cmp(error.q, unit.q);
  if (against_half > 0) fail(value, text, "more than half a unit from the exact value");
  if (against_half == 0 && mpz_odd_p(mpq_numref(steps.q))) fail(value, text, "a tie not to even");

  bool zero = mpq_sgn(printed.q) == 0;
  if (form.negative != (std::signbit(value) && !zero)) fail(value, text, "wrong sign");
}

void check_special(double value, std::string_view text) {
  const char* word = std::isinf(value)     ? (value < 0 ? "-INF" : "+INF")
                     : std::signbit(value) ? "-NAN"
                                           : "+NAN";
  if (text != word) fail(value, text, "not the word for an infinity or NaN");
}

// The input is the pattern least significant byte first, as the seed corpus holds it, whatever
// the byte order of the processor.
double widened(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  for (std::size_t i = size; i > 0; --i) bits = bits << 8 | data[i - 1];
  if (size == sizeof(double)) return std::bit_cast<double>(bits);
  return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != sizeof(float) && size != sizeof(double)) return -1;
  double value = widened(data, size);
  auto out = std::make_unique<char[]>(number::kFixedMax);  // on the heap: a write past it is caught
  // Right after a long text of zeros, as report lines follow one another: a formatter that reads
  // what an earlier call left behind shows it on every input.
  number::format_fixed6(kLongZeros, out.get());
  std::size_t length = number::format_fixed6(value, out.get());
  if (length == 0 || length > number::kFixedMax) fail(value, "", "length out of range");
  std::string_view text(out.get(), length);
  if (std::isfinite(value)) {
    check_finite(value, text);
  } else {
    check_special(value, text);
  }
  return 0;
}
