# Cross build for MS-DOS on a 386 or later, with or without an x87: SHELLWAL.COM, a flat image
# loaded at offset 100h of one 64 KiB segment.
#
#   cmake --preset dos && cmake --build --preset dos
#
# clang emits 386 code for a 16-bit segment (-m16); every float and double operation becomes a
# call of a soft-float routine (src/dos/: binary64 +, -, * and / of its own, the rest libgcc's
# soft-fp), so that no x87 instruction runs.
# The program has a small runtime of its own in src/dos/ (start-up, memory and string functions,
# getenv, errno, the few maths functions, the 64-bit integer helpers): it links against no C or
# C++ library, only the headers serve. ld.lld links by src/dos/com.ld, llvm-objcopy makes the
# binary image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(SHELLWALL_CLANG NAMES clang-14 clang REQUIRED)
find_program(SHELLWALL_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${SHELLWALL_CLANG})
set(CMAKE_CXX_COMPILER ${SHELLWALL_CLANGXX})

# Nothing can be run or linked here without the runtime: the compiler checks build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(SHELLWALL_CONSOLE dos)

# -m16 -march=i386: 386 instructions with operand and address prefixes in a 16-bit segment.
# +soft-float: every floating-point operation a library call (-msoft-float alone still emits x87
# code, -mno-x87 refuses the headers' long double). No position independence (Debian's clang
# builds PIE by default), no exceptions, RTTI or unwind tables; each function and datum in a
# section of its own, so that the linker drops what nothing uses. Smaller code: the stack aligned
# to 4 bytes only (nothing needs more without SSE), and no jump tables (a switch becomes tests). clang reports FLT_EVAL_METHOD 2
# for 32-bit x86 without SSE, as for the x87; here each operation is a soft-float call that rounds
# to its own format, which is FLT_EVAL_METHOD 0.
set(shellwall_dos_flags
    "-m16 -march=i386 -Xclang -target-feature -Xclang +soft-float -fno-pic -fno-pie"
    "-U__FLT_EVAL_METHOD__ -D__FLT_EVAL_METHOD__=0"
    "-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables"
    "-fno-stack-protector -fno-builtin-getenv -mstack-alignment=4 -fno-jump-tables")
string(JOIN " " shellwall_dos_flags ${shellwall_dos_flags})
set(CMAKE_C_FLAGS_INIT "${shellwall_dos_flags}")
set(CMAKE_CXX_FLAGS_INIT "${shellwall_dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_C_FLAGS_MINSIZEREL_INIT "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Oz -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -static -Wl,--gc-sections -Wl,--icf=all")

find_program(SHELLWALL_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
find_program(SHELLWALL_NM NAMES llvm-nm-14 llvm-nm REQUIRED)
