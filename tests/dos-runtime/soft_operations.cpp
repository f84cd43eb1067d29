// The operations on the soft-fp routines, and the runtime's maths functions, built with the DOS
// build's soft-float flags.
#define OPERATIONS_NAME soft
#include "operations.inc"

// The checks call the runtime's functions by their prefixed names (CMake defines it too).
#ifndef SHELLWALL_DOS_RUNTIME_PREFIX
#define SHELLWALL_DOS_RUNTIME_PREFIX 1
#endif
#include "../../src/dos/runtime.h"

namespace dos_check {

namespace {
double value(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }
}  // namespace

std::uint64_t runtime_frexp(std::uint64_t x, int* exponent) {
  return bits(shellwall_dos_frexp(value(x), exponent));
}
std::uint64_t runtime_ldexp(std::uint64_t x, int exponent) {
  return bits(shellwall_dos_ldexp(value(x), exponent));
}

}  // namespace dos_check
