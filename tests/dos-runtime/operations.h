// The operations that the DOS runtime sweep compares, on the bits of their operands and results:
// built twice, once with the DOS build's soft-float flags (soft_operations.cpp, the operations
// calls of the soft-fp routines) and once on the SSE2 unit (hard_operations.cpp).
#pragma once

#include <cstdint>

namespace dos_check {

enum class Binary { add, sub, mul, div };

struct Comparison {
  bool equal, unequal, less, less_equal, greater, greater_equal, unordered;
  bool operator==(const Comparison&) const = default;
};

// binary64 and binary32 arithmetic, conversions between the two and from and to integers. The
// conversions to integers are asked only for values whose truncation the type holds.
struct Operations {
  std::uint64_t (*binary64)(Binary, std::uint64_t, std::uint64_t);
  std::uint32_t (*binary32)(Binary, std::uint32_t, std::uint32_t);
  Comparison (*compare64)(std::uint64_t, std::uint64_t);
  Comparison (*compare32)(std::uint32_t, std::uint32_t);
  std::uint32_t (*narrow)(std::uint64_t);
  std::uint64_t (*widen)(std::uint32_t);
  std::uint64_t (*from_int32)(std::int32_t);
  std::uint64_t (*from_uint32)(std::uint32_t);
  std::uint64_t (*from_int64)(std::int64_t);
  std::uint64_t (*from_uint64)(std::uint64_t);
  std::uint32_t (*float_from_int32)(std::int32_t);
  std::uint32_t (*float_from_uint32)(std::uint32_t);
  std::uint32_t (*float_from_int64)(std::int64_t);
  std::uint32_t (*float_from_uint64)(std::uint64_t);
  std::int32_t (*to_int32)(std::uint64_t);
  std::uint32_t (*to_uint32)(std::uint64_t);
  std::int64_t (*to_int64)(std::uint64_t);
  std::uint64_t (*to_uint64)(std::uint64_t);
  std::int32_t (*float_to_int32)(std::uint32_t);
  std::int64_t (*float_to_int64)(std::uint32_t);
};

// The runtime's maths functions on bits, called from soft-float code: built with soft-float, a
// function returns a double in EDX:EAX, not on the x87 stack as the SSE2 code would take it.
std::uint64_t runtime_frexp(std::uint64_t x, int* exponent);
std::uint64_t runtime_ldexp(std::uint64_t x, int exponent);

extern const Operations soft;
extern const Operations hard;

}  // namespace dos_check
