# The checks of the DOS build's runtime and soft-float routines (tests/dos-runtime/), built for
# 32-bit Linux with clang and run natively: an x86-64 Linux runs i386 programs itself.
#
#   cmake --preset dos-runtime && cmake --build --preset dos-runtime && ctest --preset dos-runtime
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
find_program(SHELLWALL_CLANG NAMES clang-14 clang REQUIRED)
find_program(SHELLWALL_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${SHELLWALL_CLANG})
set(CMAKE_CXX_COMPILER ${SHELLWALL_CLANGXX})
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(SHELLWALL_DOS_RUNTIME_CHECK ON)
