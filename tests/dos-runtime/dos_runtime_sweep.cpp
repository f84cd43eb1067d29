// The DOS build's runtime and soft-float routines, built for 32-bit Linux with the same
// soft-float flags, against this machine: the soft-fp operations against the SSE2 unit's
// binary64 and binary32, bit for bit (NaNs included); the maths functions against glibc's exact
// ldexp and frexp; the 64-bit helpers against the
// compiler's own; the memory, string and environment functions against glibc's and tables.
//
//   dos_runtime_sweep [--cases N] [--seed S]
//
// N cases of each kind (default 1000000), operands drawn from seed S (default 1): random bit
// patterns, the edge values (zeros, subnormals, the extremes, infinities, quiet and signalling
// NaNs), short significands (products and quotients on halfway cases), operands of nearby
// exponents (cancellation) and neighbours one unit apart. The end is one line on stdout: cases
// checked and mismatches. Exit status 0 when everything matched, 1 on a mismatch (the first few
// printed), 2 for a bad command line.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

// The checks call the runtime's functions by their prefixed names (CMake defines it too).
#ifndef SHELLWALL_DOS_RUNTIME_PREFIX
#define SHELLWALL_DOS_RUNTIME_PREFIX 1
#endif
#include "../../src/dos/runtime.h"
#include "operations.h"

namespace {

using dos_check::Binary;
using dos_check::hard;
using dos_check::soft;

// Shared by all the checks below; main() prints both counters at the end, and the exit status
// depends on mismatches alone.
std::uint64_t checked = 0;
std::uint64_t mismatches = 0;

// Every mismatch is counted but only the first 20 are printed. It does not touch checked, so a
// caller that bypasses expect() has to count its own case.
void report(const char* what, std::uint64_t a, std::uint64_t b, std::uint64_t got, std::uint64_t want) {
  ++mismatches;
  if (mismatches <= 20) {
    std::printf("%s: operands %016llx %016llx: got %016llx, want %016llx\n", what,
                static_cast<unsigned long long>(a), static_cast<unsigned long long>(b),
                static_cast<unsigned long long>(got), static_cast<unsigned long long>(want));
  }
}

// Equality is that of bit patterns, so +0 and -0 differ and NaNs compare by payload. Narrower
// results are widened the same way on both sides; yes-or-no checks pass the outcome as got and 1
// as want.
void expect(const char* what, std::uint64_t a, std::uint64_t b, std::uint64_t got, std::uint64_t want) {
  ++checked;
  if (got != want) report(what, a, b, got, want);
}

// Operands of one binary format: its width, fraction bits and edge values.
template <typename Bits, int kFractionBits>
class Operands {
 public:
  static constexpr int kWidth = 8 * sizeof(Bits);
  // What is left after the sign and the fraction: 64 - 1 - 52 = 11 bits for Double, 32 - 1 - 23 =
  // 8 for Single. kExponentMax is then 2047 or 255, the field of infinities and NaNs.
  static constexpr int kExponentBits = kWidth - 1 - kFractionBits;
  static constexpr Bits kSign = Bits{1} << (kWidth - 1);
  static constexpr Bits kFraction = (Bits{1} << kFractionBits) - 1;
  static constexpr Bits kExponentMax = (Bits{1} << kExponentBits) - 1;
  // The top fraction bit, which tells a quiet NaN from a signalling one.
  static constexpr Bits kQuiet = Bits{1} << (kFractionBits - 1);

  explicit Operands(std::mt19937_64& random) : random_(random) {}

  Bits edge() {
    // In order: zero, the smallest and largest subnormal, the smallest normal and its successor,
    // the largest finite value, one, infinity, a quiet NaN without and with a payload, a
    // signalling NaN, and a NaN with all fraction bits set. The sign is drawn separately below.
    const Bits edges[] = {0,
                          1,
                          kFraction,
                          kFraction + 1,
                          Bits{1} << kFractionBits | 1,
                          (kExponentMax - 1) << kFractionBits | kFraction,
                          (kExponentMax >> 1) << kFractionBits,
                          kExponentMax << kFractionBits,
                          kExponentMax << kFractionBits | kQuiet,
                          kExponentMax << kFractionBits | kQuiet | 5,
                          kExponentMax << kFractionBits | 1,
                          kExponentMax << kFractionBits | kFraction};
    Bits value = edges[below(sizeof edges / sizeof edges[0])];
    return random_() & 1 ? value | kSign : value;
  }

  // Sign and fraction are random. The mask lets callers pass an exponent that has run below zero
  // or past the top: it wraps inside its field instead of spilling into the sign. For Double, 0 -
  // 54 becomes 1994.
  Bits with_exponent(Bits exponent) {
    return (static_cast<Bits>(random_()) & (kSign | kFraction)) | (exponent & kExponentMax) << kFractionBits;
  }

  // One operand of a kind chosen at random.
  Bits any() {
    switch (below(6)) {
      case 0: return static_cast<Bits>(random_());
      case 1: return edge();
      // Within 64 binary places of one, so a product or quotient of two such operands stays in
      // binary64's normal range.
      case 2: return with_exponent((kExponentMax >> 1) - 64 + below(128));
      case 3: {  // a short significand: products and quotients meet halfway cases
        int kept = 1 + static_cast<int>(below(kFractionBits / 2 + 1));
        // Keeps only the top `kept` fraction bits. For Single with kept = 3 the mask is 0x700000.
        Bits mask = kFraction & ~((Bits{1} << (kFractionBits - kept)) - 1);
        return (with_exponent(static_cast<Bits>(below(kExponentMax + 1))) & ~kFraction) |
               (static_cast<Bits>(random_()) & mask);
      }
      case 4: return with_exponent(below(3));                      // subnormals and the smallest normals
      // The field stays at least one below kExponentMax, so these operands are large but finite.
      default: return with_exponent(kExponentMax - 1 - below(3));  // near overflow
    }
  }

  // A second operand related to the first: of a nearby exponent, its neighbour, itself negated.
  Bits partner(Bits a) {
    Bits exponent = (a >> kFractionBits) & kExponentMax;
    switch (below(4)) {
      // The distance runs from -(kFractionBits + 2) to kFractionBits + 1, for Double -54 to 53.
      // That spans the alignments in which the smaller operand of a sum overlaps the larger one,
      // down to where it matters only for rounding.
      case 0: return with_exponent(exponent + below(2 * kFractionBits + 4) - kFractionBits - 2);
      case 1: return a ^ kSign;
      // Adds or subtracts one in the bit pattern, which is the adjacent value for finite operands,
      // then flips the sign half the time so that both add and sub meet near-total cancellation.
      case 2: return (a + 1 - 2 * below(2)) ^ (random_() & 1 ? kSign : 0);
      default: return any();
    }
  }

 private:
  Bits below(std::uint64_t bound) { return static_cast<Bits>(random_() % bound); }
  // A reference, so all operand sources advance the same generator. An extra draw anywhere changes
  // every operand after it for a given seed.
  std::mt19937_64& random_;
};

using Double = Operands<std::uint64_t, 52>;
using Single = Operands<std::uint32_t, 23>;

const char* name_of(Binary operation) {
  switch (operation) {
    case Binary::add: return "add";
    case Binary::sub: return "sub";
    case Binary::mul: return "mul";
    case Binary::div: return "div";
  }
  return "";
}

void check_arithmetic(std::mt19937_64& random, std::uint64_t cases) {
  Double doubles(random);
  Single singles(random);
  for (std::uint64_t i = 0; i < cases; ++i) {
    std::uint64_t a = doubles.any();
    // Independent operands seldom have close exponents, so half of the pairs are related ones,
    // where cancellation and alignment are put to work.
    std::uint64_t b = random() & 1 ? doubles.partner(a) : doubles.any();
    std::uint32_t x = singles.any();
    std::uint32_t y = random() & 1 ? singles.partner(x) : singles.any();
    for (Binary operation : {Binary::add, Binary::sub, Binary::mul, Binary::div}) {
      expect(name_of(operation), a, b, soft.binary64(operation, a, b), hard.binary64(operation, a, b));
      expect(name_of(operation), x, y, soft.binary32(operation, x, y), hard.binary32(operation, x, y));
    }
    // The comparison results are not integers that expect() could take, so the case is counted by
    // hand. The zeros printed as got and want on a mismatch carry no information; only the
    // operands do.
    ++checked;
    if (!(soft.compare64(a, b) == hard.compare64(a, b))) report("compare64", a, b, 0, 0);
    ++checked;
    if (!(soft.compare32(x, y) == hard.compare32(x, y))) report("compare32", x, y, 0, 0);
    expect("narrow", a, 0, soft.narrow(a), hard.narrow(a));
    expect("widen", x, 0, soft.widen(x), hard.widen(x));
  }
}

void check_integer_conversions(std::mt19937_64& random, std::uint64_t cases) {
  for (std::uint64_t i = 0; i < cases; ++i) {
    // The shift of 0 to 63 varies the bit length, so small numbers come up as well as huge ones. A
    // report shows all of n, though the 32-bit conversions use only its low half.
    std::uint64_t n = random() >> (random() % 64);  // every magnitude
    auto n32 = static_cast<std::uint32_t>(n);
    expect("from_int32", n, 0, soft.from_int32(static_cast<std::int32_t>(n32)),
           hard.from_int32(static_cast<std::int32_t>(n32)));
    expect("from_uint32", n, 0, soft.from_uint32(n32), hard.from_uint32(n32));
    expect("from_int64", n, 0, soft.from_int64(static_cast<std::int64_t>(n)),
           hard.from_int64(static_cast<std::int64_t>(n)));
    expect("from_uint64", n, 0, soft.from_uint64(n), hard.from_uint64(n));
    expect("float_from_int32", n, 0, soft.float_from_int32(static_cast<std::int32_t>(n32)),
           hard.float_from_int32(static_cast<std::int32_t>(n32)));
    expect("float_from_uint32", n, 0, soft.float_from_uint32(n32), hard.float_from_uint32(n32));
    expect("float_from_int64", n, 0, soft.float_from_int64(static_cast<std::int64_t>(n)),
           hard.float_from_int64(static_cast<std::int64_t>(n)));
    expect("float_from_uint64", n, 0, soft.float_from_uint64(n), hard.float_from_uint64(n));

    // Back: values whose truncation each type holds, fractions included.
    double value = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 120));
    if (random() & 1) value = -value;
    auto bits = std::bit_cast<std::uint64_t>(value);
    auto single_bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    double t = std::trunc(value);
    // C++ leaves a conversion undefined when the truncated value does not fit, so there would be
    // nothing to compare with. t is whole, so "> -2^31 - 1" admits -2^31 itself.
    if (t > -0x1p31 - 1 && t < 0x1p31) expect("to_int32", bits, 0, soft.to_int32(bits), hard.to_int32(bits));
    // Works on the truncated value, so -0.75 is checked too: it becomes -0 and converts to 0.
    if (t > -1 && t < 0x1p32) expect("to_uint32", bits, 0, soft.to_uint32(bits), hard.to_uint32(bits));
    // Written with >= because -2^63 - 1 is not a double; it would round to -2^63, and a strict
    // comparison would then shut out the lowest valid value.
    if (t >= -0x1p63 && t < 0x1p63) expect("to_int64", bits, 0, soft.to_int64(bits), hard.to_int64(bits));
    if (t > -1 && t < 0x1p64) expect("to_uint64", bits, 0, soft.to_uint64(bits), hard.to_uint64(bits));
    // The range is tested again on the float, since narrowing can round across a limit: 2147483647
    // fits int32 as a double but becomes 2147483648 as a float.
    double ts = std::trunc(static_cast<double>(std::bit_cast<float>(single_bits)));
    if (ts > -0x1p31 - 1 && ts < 0x1p31) {
      expect("float_to_int32", single_bits, 0, soft.float_to_int32(single_bits),
             hard.float_to_int32(single_bits));
    }
    if (ts >= -0x1p63 && ts < 0x1p63) {
      expect("float_to_int64", single_bits, 0, soft.float_to_int64(single_bits),
             hard.float_to_int64(single_bits));
    }
  }
}

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

void check_maths(std::mt19937_64& random, std::uint64_t cases) {
  Double doubles(random);
  for (std::uint64_t i = 0; i < cases; ++i) {
    std::uint64_t a = doubles.any();
    double x = std::bit_cast<double>(a);
    int got_exponent = 0;
    int want_exponent = 0;
    std::uint64_t got = dos_check::runtime_frexp(a, &got_exponent);
    double want = std::frexp(x, &want_exponent);
    // The C standard leaves the exponent unspecified for infinities and NaNs, so only finite
    // operands are compared.
    if (std::isfinite(x)) {
      expect("frexp", a, 0, got, bits_of(want));
      expect("frexp exponent", a, 0, static_cast<std::uint64_t>(got_exponent),
             static_cast<std::uint64_t>(want_exponent));
    }
    // From -1150 to 1149, enough to push a value near one past either end of the range: overflow
    // to infinity, rounding among the subnormals, and underflow to zero.
    int shift = static_cast<int>(random() % 2300) - 1150;
    expect("ldexp", a, static_cast<std::uint64_t>(shift), dos_check::runtime_ldexp(a, shift),
           bits_of(std::ldexp(x, shift)));
  }
}

void check_integer_helpers(std::mt19937_64& random, std::uint64_t cases) {
  for (std::uint64_t i = 0; i < cases; ++i) {
    std::uint64_t a = random() >> (random() % 64);
    std::uint64_t b = random() >> (random() % 64);
    if (b == 0) b = 1 + (random() & 0xFF);
    // Two independent numbers rarely give a quotient close to a step. With a = 100 and a divisor
    // of 2, adding 1 gives b = 51: quotient 1, remainder 49.
    if (random() % 4 == 0) b = a / (1 + random() % 3) + (random() % 3);  // quotients 0 to 3
    // Needed again because the line above can bring back zero, for instance when a is 0.
    if (b == 0) b = 1;
    expect("__udivdi3", a, b, shellwall_dos___udivdi3(a, b), a / b);
    expect("__umoddi3", a, b, shellwall_dos___umoddi3(a, b), a % b);
    // Negated while unsigned, where wrapping is defined. Reports of the signed checks print a and
    // b, so the operands actually used may be the negatives of those shown.
    auto sa = static_cast<std::int64_t>(random() & 1 ? a : 0 - a);
    auto sb = static_cast<std::int64_t>(random() & 1 ? b : 0 - b);
    // The quotient would be 2^63, which int64 cannot hold; the reference division itself would be
    // undefined.
    if (!(sa == INT64_MIN && sb == -1)) {
      expect("__divdi3", a, b, static_cast<std::uint64_t>(shellwall_dos___divdi3(sa, sb)),
             static_cast<std::uint64_t>(sa / sb));
      expect("__moddi3", a, b, static_cast<std::uint64_t>(shellwall_dos___moddi3(sa, sb)),
             static_cast<std::uint64_t>(sa % sb));
    }
    // Counts stop at 63, since shifting a 64-bit value by 64 or more is undefined in the reference
    // expressions.
    int shift = static_cast<int>(random() % 64);
    expect("__ashldi3", a, shift, shellwall_dos___ashldi3(a, shift), a << shift);
    expect("__lshrdi3", a, shift, shellwall_dos___lshrdi3(a, shift), a >> shift);
    // The reference copies the sign bit into the vacated places, so sa is shifted here and not a.
    expect("__ashrdi3", a, shift, static_cast<std::uint64_t>(shellwall_dos___ashrdi3(sa, shift)),
           static_cast<std::uint64_t>(sa >> shift));
  }
}

// The C library fixes only the sign of memcmp() and strcmp(), not the size, so both sides are
// reduced to -1, 0 or 1.
int sign_of(int value) { return (value > 0) - (value < 0); }

// Buffers with overlapping ranges both ways, bytes above 127 and zeros inside.
void check_memory_and_strings(std::mt19937_64& random, std::uint64_t cases) {
  for (std::uint64_t i = 0; i < cases; ++i) {
    unsigned char original[96];
    // About a quarter of the bytes are forced to zero, so strings end early and at varied lengths,
    // and equal bytes are common enough for comparisons to run past the first one.
    for (unsigned char& byte : original) byte = static_cast<unsigned char>(random() % 4 == 0 ? 0 : random());
    std::size_t from = random() % 32;
    std::size_t to = random() % 32;
    // Offsets reach 31 and counts 63, so the last byte touched is at index 93 of 96; the copy from
    // original + 32 ends at index 94.
    std::size_t count = random() % 64;
    unsigned char got[96];
    unsigned char want[96];
    std::memcpy(got, original, sizeof got);
    std::memcpy(want, original, sizeof want);
    shellwall_dos_memmove(got + to, got + from, count);
    std::memmove(want + to, want + from, count);
    // The whole buffer is compared, so a write outside the moved range shows as well. Both buffers
    // carry on into the next two checks, where a difference left here can show up again.
    expect("memmove", from, to, std::memcmp(got, want, sizeof got) == 0, 1);
    shellwall_dos_memcpy(got, original + 32, count);
    std::memcpy(want, original + 32, count);
    expect("memcpy", count, 0, std::memcmp(got, want, sizeof got) == 0, 1);
    // From -128 to 383, beyond one byte on both sides: memset() has to use only the low eight bits
    // of the value.
    int fill = static_cast<int>(random() % 512) - 128;
    shellwall_dos_memset(got + from, fill, count);
    std::memset(want + from, fill, count);
    expect("memset", from, count, std::memcmp(got, want, sizeof got) == 0, 1);
    expect("memcmp", from, count, sign_of(shellwall_dos_memcmp(original + from, original + to, count)),
           sign_of(std::memcmp(original + from, original + to, count)));
    // Both strings start at index 31 or lower, so this zero ends them even when the random bytes
    // hold none.
    original[sizeof original - 1] = 0;
    const char* text = reinterpret_cast<const char*>(original + from);
    const char* other = reinterpret_cast<const char*>(original + to);
    expect("strlen", from, 0, shellwall_dos_strlen(text), std::strlen(text));
    expect("strcmp", from, to, sign_of(shellwall_dos_strcmp(text, other)), sign_of(std::strcmp(text, other)));
    // The second string serves as the set of stopping characters. When it is empty, the answer is
    // the full length of the first.
    expect("strcspn", from, to, shellwall_dos_strcspn(text, other), std::strcspn(text, other));
  }
}

// The environment block as DOS lays it out, and command tails.
const char kBlock[] =
    "PATH=C:\\DOS\0"
    "COMSPEC=C:\\COMMAND.COM\0"
    "878=no\0"
    "8=no\0"
    "87=N\0"
    "EMPTY=\0"
    "\0";
// find_variable() reads the block through this function, one offset at a time, and not through a
// pointer.
std::uint8_t block_byte(std::size_t at) { return static_cast<std::uint8_t>(kBlock[at]); }

void check_environment_and_tail() {
  struct Case {
    const char* name;
    const char* value;  // nullptr: not there
  };
  // "878" and "8" stand before "87" in the block, so a lookup that accepted a longer or shorter
  // name would return "no" and not "N". "EMPTY" must be found with an empty value, which differs
  // from not being there.
  const Case cases[] = {{"87", "N"},   {"PATH", "C:\\DOS"}, {"EMPTY", ""},    {"8", "no"},
                        {"878", "no"}, {"7", nullptr},      {"PAT", nullptr}, {"87=", nullptr}};
  for (const Case& c : cases) {
    // Room for the longest value looked up here, the six characters of C:\DOS, and its terminator.
    char value[8];
    const char* found = dos::find_variable(block_byte, c.name, value, sizeof value);
    ++checked;
    bool same = c.value == nullptr ? found == nullptr : found != nullptr && std::strcmp(found, c.value) == 0;
    // got and want say only whether a value was found or expected; 1 against 1 means that it was
    // found with the wrong text.
    if (!same) report(c.name, 0, 0, found != nullptr, c.value != nullptr);
  }
  char value[4];  // a value longer than the buffer is cut, and still ended
  const char* cut = dos::find_variable(block_byte, "COMSPEC", value, sizeof value);
  expect("cut value", 0, 0, cut != nullptr && std::strcmp(cut, "C:\\") == 0, 1);

  struct Tail {
    const char* tail;
    int count;
    const char* words[3];
  };
  const Tail tails[] = {{"", 0, {}},
                        {" /?", 1, {"/?"}},
                        {"\t--help  x ", 2, {"--help", "x"}},
                        {" a b c d", 3, {"a", "b", "c"}}};  // at most the capacity
  for (const Tail& t : tails) {
    // split_words() takes a writable buffer, so the literal is copied first. No zero is added
    // after the text: the length and the carriage return are all that mark its end.
    char buffer[32];
    std::size_t length = std::strlen(t.tail);
    std::memcpy(buffer, t.tail, length);
    buffer[length] = '\r';  // DOS ends the tail with a carriage return
    char* words[3] = {};
    int count = dos::split_words(buffer, length, words, 3);
    expect("split_words count", length, 0, static_cast<std::uint64_t>(count),
           static_cast<std::uint64_t>(t.count));
    // Bounded by both counts, so after a wrong count, already reported above, neither list is read
    // past its filled entries.
    for (int i = 0; i < t.count && i < count; ++i)
      expect("split_words", i, 0, std::strcmp(words[i], t.words[i]) == 0, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t cases = 1000000;
  std::uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    // An option given last, without its value, fails this test and ends in the usage message.
    if (i + 1 < argc && std::strcmp(argv[i], "--cases") == 0) {
      cases = std::strtoull(argv[++i], nullptr, 10);
    } else if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: dos_runtime_sweep [--cases N] [--seed S]\n");
      return 2;
    }
  }
  // One generator runs through the checks in turn, so their order is part of what a seed means:
  // with the same build, seed and case count the same operands come back.
  std::mt19937_64 random(seed);
  check_arithmetic(random, cases);
  check_integer_conversions(random, cases);
  check_maths(random, cases);
  check_integer_helpers(random, cases);
  // A tenth of the cases; the added one makes the memory and string checks run at least once, even
  // with --cases 0.
  check_memory_and_strings(random, cases / 10 + 1);
  check_environment_and_tail();
  std::printf("%llu checked, %llu mismatches\n", static_cast<unsigned long long>(checked),
              static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
