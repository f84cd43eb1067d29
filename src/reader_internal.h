// The number reader's two steps, for its tests: scan() consumes the text of one number and takes
// it apart, value_of() forms its extended value (which may fault), and power_of_ten() is the
// scaling's 10^k. The rules are those of reader.h; only the reader and its tests include this.
#pragma once

#include <cstdint>

#include "arith.h"
#include "reader.h"
#include "streams.h"

namespace number {

constexpr int kMaxDigits = 18;
constexpr int kLargestDecimalExponent = 4932;  // 10^4932 is finite in the extended format

struct Scanned {
  enum class Kind { finite, infinity, nan };
  int result = 0;  // 1 a number, 0 no number, EOF the input ended before one
  Kind kind = Kind::finite;
  bool negative = false;
  std::uint64_t mantissa = 0;  // M
  int digits = 0;              // digits of M; 0 when there is no significant digit
  int before_point = 0;        // P, saturated far beyond any finite scale
  int exponent = 0;            // as written; beyond +-4932 it only tells that it is beyond
};

Scanned scan(streams::InStream& in);
fp::ext value_of(const Scanned& number);

// 10^k = significand * 2^exponent2, the significand rounded to 64 bits, nearest; 0 <= k <= 4932.
struct PowerOfTen {
  std::uint64_t significand;
  int exponent2;
};
PowerOfTen power_of_ten(int k);

}  // namespace number
