// The DOS build's own small runtime: what the program needs of a C library, and no more. The
// DOS build links these under their standard names; the runtime's checks, built for 32-bit
// Linux beside the system's own library, link them with the prefix shellwall_dos_ (the build
// defines SHELLWALL_DOS_RUNTIME_PREFIX there).
//
// The memory and string functions behave as the C standard says. getenv looks a name up in the
// environment block that DOS gives the program and returns its value, copied into one buffer of
// its own (overwritten by the next call). The maths functions are exact: ldexp rounded once, frexp
// exact. The 64-bit integer helpers are those that clang
// calls for 64-bit division, remainders and shifts on a 32-bit machine.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef SHELLWALL_DOS_RUNTIME_PREFIX
#define SHELLWALL_RT(name) shellwall_dos_##name
#else
#define SHELLWALL_RT(name) name
#endif

extern "C" {

void* SHELLWALL_RT(memcpy)(void* destination, const void* source, std::size_t count);
void* SHELLWALL_RT(memmove)(void* destination, const void* source, std::size_t count);
void* SHELLWALL_RT(memset)(void* destination, int value, std::size_t count);
int SHELLWALL_RT(memcmp)(const void* a, const void* b, std::size_t count);
std::size_t SHELLWALL_RT(strlen)(const char* text);
int SHELLWALL_RT(strcmp)(const char* a, const char* b);
std::size_t SHELLWALL_RT(strcspn)(const char* text, const char* reject);

double SHELLWALL_RT(ldexp)(double x, int exponent);
double SHELLWALL_RT(frexp)(double x, int* exponent);

std::uint64_t SHELLWALL_RT(__udivdi3)(std::uint64_t a, std::uint64_t b);
std::uint64_t SHELLWALL_RT(__umoddi3)(std::uint64_t a, std::uint64_t b);
std::int64_t SHELLWALL_RT(__divdi3)(std::int64_t a, std::int64_t b);
std::int64_t SHELLWALL_RT(__moddi3)(std::int64_t a, std::int64_t b);
std::uint64_t SHELLWALL_RT(__ashldi3)(std::uint64_t a, int shift);
std::uint64_t SHELLWALL_RT(__lshrdi3)(std::uint64_t a, int shift);
std::int64_t SHELLWALL_RT(__ashrdi3)(std::int64_t a, int shift);

}  // extern "C"

namespace dos {

// The value of name in an environment block: "NAME=value" strings, each ended by a zero byte,
// the block by an empty string. byte(i) gives the block's byte i. nullptr when name is not there;
// otherwise the value, copied into value (at most capacity - 1 bytes, then a zero).
const char* find_variable(std::uint8_t (*byte)(std::size_t), const char* name, char* value,
                          std::size_t capacity);

// Splits a DOS command tail (its length characters, without the length byte, and room for one
// more) into words at spaces and tabs, in place; at most capacity words. Gives their count.
int split_words(char* tail, std::size_t length, char** words, int capacity);

}  // namespace dos
