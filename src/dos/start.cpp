// The start of SHELLWAL.COM. DOS loads the image at offset 100h of a segment that begins with the
// program segment prefix (PSP), sets CS = DS = ES = SS to it and jumps to 100h. _start checks,
// in 8086 code, for a 386 and for the whole 64 KiB segment, and says in one line why not; then
// clears the uninitialised data, sets the stack at the top of the segment, notes where the
// environment is and runs the constructors (shellwall_dos_start_up), splits the command tail into
// words (shellwall_dos_arguments) and runs main, whose value is the exit status.
#include <cstddef>
#include <cstdint>

#include "dos.h"
#include "runtime.h"

extern "C" {
using Constructor = void (*)();
// The constructors' table, from the linker script (com.ld).
extern const Constructor __init_array_start[];  // NOLINT(bugprone-reserved-identifier): the linker's name
extern const Constructor __init_array_end[];    // NOLINT(bugprone-reserved-identifier)
// The program segment prefix, at offset 0 of the segment (com.ld).
extern volatile std::uint8_t shellwall_dos_psp[256];
void shellwall_dos_start_up();
int shellwall_dos_arguments();
extern char* shellwall_dos_argv[];
void* __dso_handle = nullptr;  // NOLINT(bugprone-reserved-identifier): the C++ ABI's name
}

namespace {

constexpr int kMostWords = 32;
constexpr std::size_t kTailLength = 0x80;  // PSP:80h, the command tail's length, then its characters
constexpr std::size_t kTail = 0x81;
constexpr std::size_t kEnvironment = 0x2C;  // PSP:2Ch, the segment of the environment block

char tail[128];
char value_of_variable[128];
std::uint16_t environment_segment;

std::uint8_t environment_byte(std::size_t at) {
  std::uint8_t byte = 0;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(byte)
               : "r"(environment_segment), "r"(static_cast<std::uint32_t>(at & 0x7FFF)));
  return byte;
}

}  // namespace

extern "C" {

char* shellwall_dos_argv[kMostWords + 2];

// Before main: where the environment is, for getenv, then the constructors of the static objects.
void shellwall_dos_start_up() {
  environment_segment =
      static_cast<std::uint16_t>(shellwall_dos_psp[kEnvironment] | shellwall_dos_psp[kEnvironment + 1] << 8);
  for (const Constructor* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
}

// main's arguments: the program's name, then the words of the command tail. Gives their count;
// shellwall_dos_argv holds them, ended by a null pointer.
int shellwall_dos_arguments() {
  std::size_t length = shellwall_dos_psp[kTailLength];
  if (length > sizeof tail - 1) length = sizeof tail - 1;
  for (std::size_t i = 0; i < length; ++i) tail[i] = static_cast<char>(shellwall_dos_psp[kTail + i]);
  shellwall_dos_argv[0] = const_cast<char*>(SHELLWALL_DOS_NAME);  // one copy with the usage's, never written
  int words = dos::split_words(tail, length, shellwall_dos_argv + 1, kMostWords);
  shellwall_dos_argv[words + 1] = nullptr;
  return words + 1;
}

char* getenv(const char* name) {
  return const_cast<char*>(
      dos::find_variable(environment_byte, name, value_of_variable, sizeof value_of_variable));
}

// errno, as the C library's headers reach it.
int* __errno_location() {  // NOLINT(bugprone-reserved-identifier)
  static int error_number;
  return &error_number;
}

// Destructors at the end are not run: the process ends and DOS takes its memory back.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }  // NOLINT(bugprone-reserved-identifier)

[[noreturn]] void abort() { dos::exit(3); }

// The entry point, first in the image. Until the processor is known to be a 386, 8086 code only.
[[gnu::naked, gnu::section(".text.start")]] void _start() {
  asm volatile(
      "cld\n\t"
      // An 8086 keeps flags bits 12-15 set, a 286 in real mode keeps them clear.
      "pushfw\n\t"
      "popw %%ax\n\t"
      "movw %%ax, %%cx\n\t"
      "andw $0x0FFF, %%ax\n\t"
      "pushw %%ax\n\t"
      "popfw\n\t"
      "pushfw\n\t"
      "popw %%ax\n\t"
      "andw $0xF000, %%ax\n\t"
      "cmpw $0xF000, %%ax\n\t"
      "je 1f\n\t"
      "movw %%cx, %%ax\n\t"
      "orw $0x7000, %%ax\n\t"
      "pushw %%ax\n\t"
      "popfw\n\t"
      "pushfw\n\t"
      "popw %%ax\n\t"
      "pushw %%cx\n\t"
      "popfw\n\t"
      "testw $0x7000, %%ax\n\t"
      "jz 1f\n\t"
      // PSP:02h: the first segment past the memory DOS gave the program; the segment needs 64 KiB.
      "movw %%cs, %%ax\n\t"
      "addw $0x1000, %%ax\n\t"
      "jc 2f\n\t"
      "cmpw %%ax, 2\n\t"
      "jb 2f\n\t"
      // Clear the uninitialised data, set the stack, run.
      "movw $__bss_start, %%di\n\t"
      "movw $__bss_end, %%cx\n\t"
      "subw %%di, %%cx\n\t"
      "xorb %%al, %%al\n\t"
      "rep stosb\n\t"
      "movl $0xFFFC, %%esp\n\t"
      "calll shellwall_dos_start_up\n\t"
      "calll shellwall_dos_arguments\n\t"
      "pushl $shellwall_dos_argv\n\t"
      "pushl %%eax\n\t"
      "calll main\n\t"
      "movb $0x4C, %%ah\n\t"
      "int $0x21\n"
      "1:\n\t"
      "movw $3f, %%dx\n\t"
      "jmp 4f\n"
      "2:\n\t"
      "movw $5f, %%dx\n"
      "4:\n\t"
      "movb $0x09, %%ah\n\t"
      "int $0x21\n\t"
      "movw $0x4C01, %%ax\n\t"
      "int $0x21\n"
      "3:\n\t"
      ".ascii \"" SHELLWALL_DOS_NAME
      " needs a 386 or later.\\r\\n$\"\n"
      "5:\n\t"
      ".ascii \"Not enough memory for " SHELLWALL_DOS_NAME ": it needs 64 KiB.\\r\\n$\"" ::
          : "memory");
}

}  // extern "C"
