// The memory and string functions, errno and the environment look-up of the DOS build's runtime.
// This file is built with -fno-builtin: the loops below must not become calls of themselves.
#include <cstddef>
#include <cstdint>

#include "runtime.h"

extern "C" {

void* SHELLWALL_RT(memcpy)(void* destination, const void* source, std::size_t count) {
  void* d = destination;
  // The instruction advances both pointers and counts down to zero, so all three are in-out
  // operands; a count of 0 copies nothing.
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

void* SHELLWALL_RT(memmove)(void* destination, const void* source, std::size_t count) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  // A forward copy is right unless the destination starts inside the source. With s = 100, d = 102
  // and count = 4 it would overwrite byte 102 before reading it, so the loop below copies from the
  // end, 103 to 105 first.
  if (d <= s || d >= s + count) return SHELLWALL_RT(memcpy)(destination, source, count);
  while (count > 0) {
    --count;
    d[count] = s[count];
  }
  return destination;
}

void* SHELLWALL_RT(memset)(void* destination, int value, std::size_t count) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return destination;
}

int SHELLWALL_RT(memcmp)(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < count; ++i) {
    // Bytes compare as unsigned: 0x80 against 0x7F gives 1, not a negative result.
    if (x[i] != y[i]) return x[i] - y[i];
  }
  return 0;
}

std::size_t SHELLWALL_RT(strlen)(const char* text) {
  const char* end = text;
  while (*end != '\0') ++end;
  return static_cast<std::size_t>(end - text);
}

int SHELLWALL_RT(strcmp)(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  // Testing x alone is enough: if b ends first, its zero differs from *x and stops the loop.
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return *x - *y;
}

std::size_t SHELLWALL_RT(strcspn)(const char* text, const char* reject) {
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    for (const char* r = reject; *r != '\0'; ++r) {
      if (*r == text[length]) return length;
    }
  }
  return length;
}

}  // extern "C"

namespace dos {

// Reads the block by offset through byte and matches case exactly. The capacity must be at least
// 1, as the terminator is written even for an empty value; a longer value is cut, so capacity 4
// keeps three characters.
const char* find_variable(std::uint8_t (*byte)(std::size_t), const char* name, char* value,
                          std::size_t capacity) {
  std::size_t at = 0;
  while (byte(at) != 0) {  // each "NAME=value" string; an empty one ends the block
    std::size_t i = 0;
    while (name[i] != '\0' && byte(at + i) == static_cast<unsigned char>(name[i])) ++i;
    // The match cannot run past the string's zero. The '=' test then rejects a longer name, such
    // as PATHEXT when PATH is sought.
    at += i;
    if (name[i] == '\0' && byte(at) == '=') {
      ++at;
      std::size_t length = 0;
      for (; byte(at) != 0 && length + 1 < capacity; ++at) value[length++] = static_cast<char>(byte(at));
      value[length] = '\0';
      return value;
    }
    while (byte(at) != 0) ++at;
    ++at;
  }
  return nullptr;
}

// Splits in place: the words point into tail, which needs length + 1 bytes and must outlive them.
// "a  bc" with length 5 gives words at 0 and 3; words beyond capacity are dropped.
int split_words(char* tail, std::size_t length, char** words, int capacity) {
  int count = 0;
  std::size_t i = 0;
  tail[length] = '\0';
  for (;;) {
    while (i < length && (tail[i] == ' ' || tail[i] == '\t')) tail[i++] = '\0';
    if (i == length || count == capacity) return count;
    words[count++] = tail + i;
    while (i < length && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i < length) tail[i++] = '\0';
  }
}

}  // namespace dos
