// Inputs built in bulk for the hostile-input tables: every byte of a range, and a pattern repeated
// past the sizes that a stream's buffer or a pipe holds.
#pragma once

#include <cstddef>
#include <string>

namespace e2e {

// The bytes first to last, in order.
inline std::string bytes_from(int first, int last) {
  std::string all;
  for (int b = first; b <= last; ++b) all += static_cast<char>(b);
  return all;
}

// pattern repeated to 4 MiB or a little more.
inline std::string several_mib(const std::string& pattern) {
  std::string all;
  while (all.size() < std::size_t{4} * 1024 * 1024) all += pattern;
  return all;
}

}  // namespace e2e
