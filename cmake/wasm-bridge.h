// What emscripten's libc++ 13 lacks, for the WebAssembly build only (cmake/wasm.cmake includes it
// before every source): std::bit_cast, which libc++ 13 does not have yet: the compiler's builtin.
// (errno's values for the math errors are the program's own, fp::kDomainErrno and kRangeErrno.)
#pragma once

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
