// What emscripten's libc++ 13 and libc lack or number otherwise, for the WebAssembly build only
// (cmake/wasm.cmake includes it before every source):
// - std::bit_cast, which libc++ 13 does not have yet: the compiler's builtin.
// - EDOM and ERANGE: 33 and 34, the values of the math error table, where this libc has the
//   WASI numbers 18 and 68. The program sets errno itself and reads it from nothing of the libc.
#pragma once

#include <errno.h>

#ifdef __cplusplus
#include <version>
#ifndef __cpp_lib_bit_cast
#include <type_traits>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif

#undef EDOM
#define EDOM 33
#undef ERANGE
#define ERANGE 34
