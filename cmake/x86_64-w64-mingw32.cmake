# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix, its headers
# and libraries in /usr/x86_64-w64-mingw32). Programs are linked statically, so that shellwall.exe
# needs no DLL beside it but the system's own, and run on this machine under wine: CTest and test
# discovery start every target program through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake
#
# wine gets a prefix of its own inside the build tree (made at its first start, a few seconds) and
# no debug channels. /usr/bin/wine is a shell script that drops a variable named "87" from the
# environment, so the emulator is the loader itself, started by `cmake -E env`, which passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SHELLWALL_TARGET_ROOT /usr/x86_64-w64-mingw32)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and packages of the target only; programs (the emulator) of this machine.
set(CMAKE_FIND_ROOT_PATH ${SHELLWALL_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and the threads library linked in; no link time in the program's header, so
# that two builds of the same sources give the same bytes (the PE checksum is then the same too).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

find_program(SHELLWALL_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(SHELLWALL_WINESERVER wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT SHELLWALL_WINE64 OR NOT SHELLWALL_WINESERVER)
  message(FATAL_ERROR "/usr/lib/wine/wine64 not found: install Debian's wine64 to run Windows programs here")
endif()
set(SHELLWALL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "wine's prefix for the programs of this build")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${SHELLWALL_WINEPREFIX} WINEDEBUG=-all ${SHELLWALL_WINE64})
