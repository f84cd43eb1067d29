// Fuzzes the number reader as the dialogue uses it: the input is standard input, and four values
// are read into e, d, D and L, each holding its standard value until a read stores one. A
// reference scanner over the same bytes says what each read must give and where the next one
// begins; the stored value is checked against the correctly rounded value of the text consumed,
// within the rounding that forming M * 10^s in the extended format may add. Every input is read
// twice: once as the floating-point unit does it and once as the software arithmetic does.
#include <algorithm>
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

constexpr std::size_t kMaxInput = 4096;         // a few 512-byte blocks; keeps each input's work bounded
constexpr long kLargestDecimalExponent = 4932;  // 10^4932 is finite in the extended format
constexpr int kSignificantKept = 18;            // digits of M
constexpr int kAfterTheReads = 4;               // the "read" of a check on what the four reads left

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

// ---------------------------------------------------------------------------------------------
// The reference scanner: the grammar as a finite automaton, written apart from the reader. Each
// character either moves it to the next state, and is consumed, or stops it, and is left for the
// next read; the state it stops in gives the result. The value is then worked out from the text
// consumed, by the places of the point and of the first significant digit.

enum class State {
  space,   // before the number: white space is skipped
  sign,    // "+" or "-"
  word_i,  // after a sign: "I", "IN"; "N", "NA"
  word_in,
  word_n,
  word_na,
  infinity,  // "INF" or "NAN" whole: the read ends on its last letter
  nan,
  point,            // a point before any digit
  whole,            // digits, no point
  fraction,         // digits and one point
  exponent_mark,    // "e" or "E" after a digit
  exponent_sign,    // and a sign
  exponent_digits,  // and digits
};

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_mark(char c) { return c == 'e' || c == 'E'; }

// The state after c, or none: c stops the automaton.
std::optional<State> after(State state, char c) {
  switch (state) {
    case State::space:
      if (is_space(c)) return State::space;
      if (is_sign(c)) return State::sign;
      break;
    case State::sign:
      if (c == 'I') return State::word_i;
      if (c == 'N') return State::word_n;
      break;
    case State::word_i: return c == 'N' ? std::optional(State::word_in) : std::nullopt;
    case State::word_in: return c == 'F' ? std::optional(State::infinity) : std::nullopt;
    case State::word_n: return c == 'A' ? std::optional(State::word_na) : std::nullopt;
    case State::word_na: return c == 'N' ? std::optional(State::nan) : std::nullopt;
    case State::infinity:
    case State::nan: return std::nullopt;
    case State::point: return is_digit(c) ? std::optional(State::fraction) : std::nullopt;
    case State::whole:
      if (c == '.') return State::fraction;
      [[fallthrough]];
    case State::fraction:
      if (is_digit(c)) return state;
      if (is_exponent_mark(c)) return State::exponent_mark;
      return std::nullopt;
    case State::exponent_mark:
      if (is_sign(c)) return State::exponent_sign;
      [[fallthrough]];
    case State::exponent_sign:
    case State::exponent_digits: return is_digit(c) ? std::optional(State::exponent_digits) : std::nullopt;
  }
  // Where a number may begin: after white space or a sign.
  if (is_digit(c)) return State::whole;
  if (c == '.') return State::point;
  return std::nullopt;
}

// The result of a read that stopped in `state`, at the end of the input or not: EOF when only white
// space came before the end.
int result_in(State state, bool at_end) {
  switch (state) {
    case State::space: return at_end ? EOF : 0;
    case State::sign:
    case State::word_i:
    case State::word_in:
    case State::word_n:
    case State::word_na:
    case State::point: return 0;
    default: return 1;
  }
}

enum class Kind { finite, infinity, nan };

// One read, as the reference scanner sees it.
struct Expected {
  int result = 0;
  Kind kind = Kind::finite;
  bool negative = false;
  std::string mantissa;  // digits and point as written
  long significant = 0;  // digits from the first one other than 0
  long place = 0;        // P: value = 0.ddd... * 10^(place + exponent)
  long exponent = 0;     // as written; beyond the limit only its sign counts
  std::size_t next = 0;  // where the next read begins
};

// The exponent as written: its digits without leading zeros, read as a number when they are few.
long exponent_of(std::string_view written) {
  bool negative = !written.empty() && written[0] == '-';
  if (!written.empty() && is_sign(written[0])) written.remove_prefix(1);
  std::size_t first = written.find_first_not_of('0');
  written = first == std::string_view::npos ? std::string_view() : written.substr(first);
  long magnitude = written.size() > 5 ? 99999 : 0;  // far beyond the limit either way
  if (written.size() <= 5) {
    for (char c : written) magnitude = magnitude * 10 + (c - '0');
  }
  return negative ? -magnitude : magnitude;
}

// P and the count of significant digits, from where the point and the first significant digit
// stand among the digits: P is the count of digits from the first significant one to the point.
void place_digits(Expected& x) {
  std::string digits;
  for (char c : x.mantissa) {
    if (c != '.') digits.push_back(c);
  }
  std::size_t point = x.mantissa.find('.');
  if (point == std::string::npos) point = digits.size();
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return;  // no significant digit: zero
  x.significant = static_cast<long>(digits.size() - first);
  x.place = static_cast<long>(point) - static_cast<long>(first);
}

Expected expect_read(std::string_view text, std::size_t at) {
  Expected x;
  State state = State::space;
  std::string written_exponent;
  for (; at < text.size(); ++at) {
    std::optional<State> next = after(state, text[at]);
    if (!next) break;
    state = *next;
    char c = text[at];
    if (state == State::sign) x.negative = c == '-';
    if (state == State::whole || state == State::fraction || state == State::point) x.mantissa.push_back(c);
    if (state == State::exponent_sign || state == State::exponent_digits) written_exponent.push_back(c);
    if (state == State::infinity || state == State::nan) {
      ++at;
      break;
    }
  }
  x.result = result_in(state, at == text.size());
  x.kind = state == State::infinity ? Kind::infinity : state == State::nan ? Kind::nan : Kind::finite;
  x.exponent = exponent_of(written_exponent);
  x.next = at;
  if (x.kind == Kind::finite) place_digits(x);
  return x;
}

// The store of the reader, on a magnitude: from 2^128 infinity, from 2^127 toward zero, below
// 2^-149 zero (below 2^-126 in the software arithmetic), otherwise to nearest.
float narrow(long double magnitude, fp::Arithmetic arithmetic) {
  if (magnitude >= 0x1p128L) return INFINITY;
  if (magnitude >= 0x1p127L) {
    float nearest = static_cast<float>(magnitude);
    return nearest > magnitude ? std::nextafter(nearest, 0.0f) : nearest;
  }
  if (magnitude < 0x1p-149L) return 0.0f;
  if (arithmetic == fp::Arithmetic::software && magnitude < 0x1p-126L) return 0.0f;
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

Outcome expect_finite(const Expected& x, fp::Arithmetic arithmetic) {
  long scale = x.exponent + x.place - std::min<long>(x.significant, kSignificantKept);
  if (x.significant == 0 || x.exponent < -kLargestDecimalExponent || scale < -kLargestDecimalExponent)
    return {};
  if (x.exponent > kLargestDecimalExponent || scale > kLargestDecimalExponent) return {INFINITY, INFINITY};
  long double value = decimal(x, x.exponent);
  Outcome outcome;
  outcome.may_fault = std::isinf(value) || value >= LDBL_MAX - LDBL_MAX * 0x1p-54L;
  outcome.must_fault = decimal(x, x.exponent - 1) >= LDBL_MAX / 10 * (1 + 0x1p-54L);
  if (std::isinf(value)) {
    outcome.low = outcome.high = INFINITY;
  } else {
    outcome.low = narrow(value - value * 0x1p-55L, arithmetic);
    outcome.high = narrow(value + value * 0x1p-61L, arithmetic);
  }
  return outcome;
}

void check_stored(const Expected& x, float stored, fp::Arithmetic arithmetic, int read) {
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
  Outcome outcome = expect_finite(x, arithmetic);
  float magnitude = std::fabs(stored);
  require(!std::isnan(stored), read, "a number stored as NaN");
  require(magnitude >= outcome.low && magnitude <= outcome.high, read,
          "stored value is not the value of the digits read");
}

// One read of the dialogue, checked; its result, or none when it faulted, which ends the run.
std::optional<int> read_one(streams::InStream& in, float& target, const Expected& x,
                            fp::Arithmetic arithmetic, int read) {
  const std::uint32_t before = std::bit_cast<std::uint32_t>(target);
  auto unchanged = [&] { return std::bit_cast<std::uint32_t>(target) == before; };
  int result = 0;
  try {
    result = number::scan_float(in, &target);
  } catch (const ThrownFault& thrown) {
    require(thrown.code == fp::Fault::overflow, read, "a fault other than overflow");
    require(x.result == 1 && x.kind == Kind::finite && expect_finite(x, arithmetic).may_fault, read,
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
  bool beyond_extended = x.kind == Kind::finite && expect_finite(x, arithmetic).must_fault;
  require(!beyond_extended, read, "no overflow fault for a value beyond the extended range");
  check_stored(x, target, arithmetic, read);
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

void run_dialogue(std::string_view bytes, std::string_view text, fp::Arithmetic arithmetic) {
  fp::select(arithmetic);
  BytesInput input(bytes);
  streams::InStream& in = input.stream();
  float values[4] = {2.06f, 1176.0f, 0.15f, 0.59f};  // e, d, D, L
  std::size_t at = 0;
  bool ended = false;
  for (int read = 0; read < 4; ++read) {
    Expected x = expect_read(text, at);
    std::optional<int> result = read_one(in, values[read], x, arithmetic, read);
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
  run_dialogue(bytes, text, fp::Arithmetic::unit);
  run_dialogue(bytes, text, fp::Arithmetic::software);
  return 0;
}
