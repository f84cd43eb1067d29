// How many cases a long seeded random sweep runs: all of them natively, a tenth in a cross build
// (SHELLWALL_SWEEP_DIVISOR, set by tests/CMakeLists.txt), where the emulator makes each case ten
// to fifty times as dear. The cases run are the first ones of the full sweep, with the same seeds.
#pragma once

namespace testing_support {

#ifdef SHELLWALL_SWEEP_DIVISOR
constexpr int kSweepDivisor = SHELLWALL_SWEEP_DIVISOR;
#else
constexpr int kSweepDivisor = 1;
#endif

}  // namespace testing_support
