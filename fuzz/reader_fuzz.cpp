// Fuzzes the number reader as the dialogue uses it: the input is standard input, and four values
// are read into e, d, D and L, each holding its standard value until a read stores one. A
// reference scanner over the same bytes says what each read must give and where the next one
// begins; the stored value is checked against the correctly rounded value of the text consumed,
// within the rounding that forming M * 10^s in the extended format may add. Every input is read
// twice: once as the floating-point unit does it and once as the software arithmetic does.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "arith.h"
#include "bytes_input.h"
#include "reader.h"
#include "streams.h"

namespace {

constexpr std::size_t kMaxInput = 4096;  // a few 512-byte blocks; keeps each input's work bounded
constexpr long kExponentLimit = 4932;
constexpr int kSignificantKept = 18;  // digits of M
constexpr int kAfterTheReads = 4;     // the "read" of a check on what the four reads left

struct ThrownFault {
  fp::Fault code;
};
[[noreturn]] void throw_fault(fp::Fault code) { throw ThrownFault{code}; }

[[noreturn]] void fail(int read, const char* what) {
  if (read == kAfterTheReads) {
    std::fprintf(stderr, "reader_fuzz: after the reads: %s\n", what);
  } else {
    std::fprintf(stderr, "reader_fuzz: read %d: %s\n", read + 1, what);
  }
  std::abort();
}

void require(bool condition, int read, const char* what) {
  if (!condition) fail(read, what);
}

// What the stream delivers: carriage returns dropped, the input ended by a Ctrl-Z byte.
std::string delivered(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 26; ++i) {
    if (data[i] != '\r') text.push_back(static_cast<char>(data[i]));
  }
  return text;
}

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Kind { finite, infinity, nan };

// One read, as the reference scanner sees it.
struct Expected {
  int result = 0;
  Kind kind = Kind::finite;
  bool negative = false;
  std::string mantissa;  // digits and point as written
  int significant = 0;   // digits from the first one other than 0
  int significant_before_point = 0;
  int zeros_after_point = 0;  // between the point and the first significant digit
  long exponent = 0;          // as written, saturated beyond the limit
  std::size_t next = 0;       // where the next read begins
};

// Digits with at most one point, from text[at]; returns the index after them.
std::size_t scan_mantissa(std::string_view text, std::size_t at, Expected& x) {
  bool point = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (!is_digit(c)) {
      break;
    } else if (c != '0' || x.significant > 0) {
      ++x.significant;
      if (!point) ++x.significant_before_point;
    } else if (point) {
      ++x.zeros_after_point;
    }
    x.mantissa.push_back(c);
  }
  return at;
}

// After "e" or "E": a sign and digits; returns the index after them.
std::size_t scan_exponent(std::string_view text, std::size_t at, Expected& x) {
  bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  long exponent = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    if (exponent <= kExponentLimit) exponent = exponent * 10 + (text[at] - '0');
  }
  x.exponent = negative ? -exponent : exponent;
  return at;
}

// Directly after a sign: "INF" or "NAN", letter by letter.
Expected scan_word(std::string_view text, std::size_t at, Expected x) {
  std::string_view word = text[at] == 'I' ? "INF" : "NAN";
  std::size_t matched = 0;
  while (matched < word.size() && at + matched < text.size() && text[at + matched] == word[matched]) {
    ++matched;
  }
  x.result = matched == word.size() ? 1 : 0;
  x.kind = word == "INF" ? Kind::infinity : Kind::nan;
  x.next = at + matched;
  return x;
}

Expected expect_read(std::string_view text, std::size_t at) {
  Expected x;
  while (at < text.size() && is_space(text[at])) ++at;
  if (at == text.size()) {
    x.result = EOF;
    x.next = at;
    return x;
  }
  if (text[at] == '+' || text[at] == '-') {
    x.negative = text[at++] == '-';
    if (at < text.size() && (text[at] == 'I' || text[at] == 'N')) return scan_word(text, at, x);
  }
  at = scan_mantissa(text, at, x);
  bool any_digit = x.mantissa.find_first_of("0123456789") != std::string::npos;
  if (any_digit && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    at = scan_exponent(text, at + 1, x);
  }
  x.result = any_digit ? 1 : 0;
  x.next = at;
  return x;
}

// The store of the reader, on a magnitude: from 2^128 infinity, from 2^127 toward zero, below
// 2^-149 zero (below 2^-126 in the software arithmetic), otherwise to nearest.
float narrow(long double magnitude, fp::Column column) {
  if (magnitude >= 0x1p128L) return INFINITY;
  if (magnitude >= 0x1p127L) {
    float nearest = static_cast<float>(magnitude);
    return nearest > magnitude ? std::nextafter(nearest, 0.0f) : nearest;
  }
  if (magnitude < 0x1p-149L) return 0.0f;
  if (column == fp::Column::software && magnitude < 0x1p-126L) return 0.0f;
  return static_cast<float>(magnitude);
}

long double decimal(const Expected& x, long exponent) {
  std::string text = x.mantissa + "e" + std::to_string(exponent);
  return std::strtold(text.c_str(), nullptr);
}

// The magnitudes a finite read may store, or that it must fault: M * 10^s with M the first 18
// significant digits (the rest dropped, down by less than 10^-17) and two roundings of the extended
// format (up by less than 2^-62).
struct Outcome {
  float low = 0, high = 0;
  bool may_fault = false, must_fault = false;
};

Outcome expect_finite(const Expected& x, fp::Column column) {
  int m_digits = x.significant < kSignificantKept ? x.significant : kSignificantKept;
  long p = x.significant_before_point > 0 ? x.significant_before_point : -x.zeros_after_point;
  long scale = x.exponent + p - m_digits;
  if (x.significant == 0 || x.exponent < -kExponentLimit || scale < -kExponentLimit) return {};
  if (x.exponent > kExponentLimit || scale > kExponentLimit) return {INFINITY, INFINITY};
  long double value = decimal(x, x.exponent);
  Outcome outcome;
  outcome.may_fault = std::isinf(value) || value >= LDBL_MAX - LDBL_MAX * 0x1p-54L;
  outcome.must_fault = decimal(x, x.exponent - 1) >= LDBL_MAX / 10 * (1 + 0x1p-54L);
  if (std::isinf(value)) {
    outcome.low = outcome.high = INFINITY;
  } else {
    outcome.low = narrow(value - value * 0x1p-55L, column);
    outcome.high = narrow(value + value * 0x1p-61L, column);
  }
  return outcome;
}

void check_stored(const Expected& x, float stored, fp::Column column, int read) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(stored);
  if (x.kind == Kind::nan) {
    require(bits == (x.negative ? 0x7FC00000u : 0xFFC00000u), read, "NAN word: wrong NaN");
    return;
  }
  require(std::signbit(stored) == x.negative, read, "stored value has the wrong sign");
  if (x.kind == Kind::infinity) {
    require(std::isinf(stored), read, "INF word: not an infinity");
    return;
  }
  Outcome outcome = expect_finite(x, column);
  float magnitude = std::fabs(stored);
  require(!std::isnan(stored), read, "a number stored as NaN");
  require(magnitude >= outcome.low && magnitude <= outcome.high, read,
          "stored value is not the value of the digits read");
}

// One read of the dialogue, checked; its result, or none when it faulted, which ends the run.
std::optional<int> read_one(streams::InStream& in, float& target, const Expected& x, fp::Column column,
                            int read) {
  const std::uint32_t before = std::bit_cast<std::uint32_t>(target);
  auto unchanged = [&] { return std::bit_cast<std::uint32_t>(target) == before; };
  int result = 0;
  try {
    result = number::scan_float(in, &target);
  } catch (const ThrownFault& thrown) {
    require(thrown.code == fp::Fault::overflow, read, "a fault other than overflow");
    require(x.result == 1 && x.kind == Kind::finite && expect_finite(x, column).may_fault, read,
            "overflow on a value within the extended range");
    require(unchanged(), read, "target changed by a read that faulted");
    return std::nullopt;
  }
  require(result == 1 || result == 0 || result == EOF, read, "result is not 1, 0 or EOF");
  require(result == x.result, read, "result differs from the reference scanner");
  if (result != 1) {
    require(unchanged(), read, "target changed by a read that stored nothing");
    return result;
  }
  bool beyond_extended = x.kind == Kind::finite && expect_finite(x, column).must_fault;
  require(!beyond_extended, read, "no overflow fault for a value beyond the extended range");
  check_stored(x, target, column, read);
  return result;
}

// What is left in the stream is exactly the text after the last read: no character lost,
// repeated or read beyond the input; then the end, for good.
void check_rest(streams::InStream& in, std::string_view rest) {
  std::string left;
  for (int c = in.get(); c != streams::InStream::kEnd; c = in.get()) {
    require(left.size() < rest.size(), kAfterTheReads, "more characters left than the input holds");
    left.push_back(static_cast<char>(c));
  }
  require(left == rest, kAfterTheReads, "characters left differ from the text after the last read");
  require(in.get() == streams::InStream::kEnd, kAfterTheReads, "end of input is not sticky");
}

void run_dialogue(std::string_view bytes, std::string_view text, fp::Column column) {
  fp::select(column);
  BytesInput input(bytes);
  streams::InStream& in = input.stream();
  float values[4] = {2.06f, 1176.0f, 0.15f, 0.59f};  // e, d, D, L
  std::size_t at = 0;
  bool ended = false;
  for (int read = 0; read < 4; ++read) {
    Expected x = expect_read(text, at);
    std::optional<int> result = read_one(in, values[read], x, column, read);
    at = x.next;
    if (!result) break;
    require(!ended || *result == EOF, read, "a read after the end of input did not return EOF");
    ended = *result == EOF;
  }
  check_rest(in, text.substr(at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  static const bool handler_set = (fp::set_fault_handler(throw_fault), true);
  (void)handler_set;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = delivered(data, size);
  run_dialogue(bytes, text, fp::Column::unit);
  run_dialogue(bytes, text, fp::Column::software);
  return 0;
}
