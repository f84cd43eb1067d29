// What the long seeded random sweeps share: how many cases they run, and the digest that records
// their results for the targets without a reference wide enough to check them.
//
// A sweep of N cases runs all of them natively, a tenth under the sanitizers, and a tenth in a
// cross build (SHELLWALL_SWEEP_DIVISOR, set by tests/CMakeLists.txt), where the emulator makes
// each case ten to fifty times as dear; with SHELLWALL_LONG_SWEEPS=1 in the environment, ten times
// as many. The cases run are the first ones of the full sweep, with the same seeds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extended.h"

namespace testing_support {

#ifdef SHELLWALL_SWEEP_DIVISOR
constexpr int kSweepDivisor = SHELLWALL_SWEEP_DIVISOR;
#else
constexpr int kSweepDivisor = 1;
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerDivisor = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSanitizerDivisor = 10;
#else
constexpr int kSanitizerDivisor = 1;
#endif
#else
constexpr int kSanitizerDivisor = 1;
#endif

inline bool long_sweeps() {
  const char* value = std::getenv("SHELLWALL_LONG_SWEEPS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The cases to run of a sweep of `full`; a sweep whose reference is itself slow on some targets
// (a software powl) passes its own divisor for them in place of the emulator's.
inline std::uint64_t sweep_cases(std::uint64_t full, int dear_divisor = kSweepDivisor) {
  return full / kSanitizerDivisor / static_cast<std::uint64_t>(dear_divisor) * (long_sweeps() ? 10 : 1);
}

// A 64-bit digest of a sequence of results: FNV-1a over the bytes of each word, least significant
// first, so the same on every target whatever its byte order. A sweep whose results are checked
// against a wide reference on x86-64 records their digest there; every target compares with it.
class Digest {
 public:
  void add(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      hash_ = (hash_ ^ ((word >> (8 * i)) & 0xFF)) * kPrime;
    }
  }
  void add(x87::Extended value) {
    add(value.significand);
    add(value.sign_exponent);
  }
  std::string hex() const {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  static constexpr std::uint64_t kPrime = 0x100000001B3;
  std::uint64_t hash_ = 0xCBF29CE484222325;
};

}  // namespace testing_support
