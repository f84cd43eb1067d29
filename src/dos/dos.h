// The DOS calls of the DOS build: INT 21h with the registers it takes and gives, and the BIOS
// equipment list. Real mode, one segment: DS = ES = SS = CS, so a near pointer is DS:offset.
#pragma once

#include <cstdint>

// The program's name as DOS users type it, SHELLWAL.COM's: in the usage, every message, argv[0]
// and the start-up's messages (a string literal, for those written in assembly).
#define SHELLWALL_DOS_NAME "SHELLWAL"

namespace dos {

struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  bool carry = false;  // the call failed; ax holds the error code
};

inline Registers call(Registers in) {
  Registers out = in;
  asm volatile("int $0x21"
               : "+a"(out.ax), "+b"(out.bx), "+c"(out.cx), "+d"(out.dx), "=@ccc"(out.carry)
               :
               : "memory");
  return out;
}

inline std::uint16_t offset_of(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

[[noreturn]] inline void exit(int status) {
  call({.ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF))});
  __builtin_unreachable();
}

// INT 11h: the BIOS equipment list; bit 1 is set when a maths coprocessor is installed.
inline std::uint16_t equipment_list() {
  std::uint16_t list = 0;
  asm volatile("int $0x11" : "=a"(list));
  return list;
}

}  // namespace dos
