# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu (its libraries and headers in
# /usr/aarch64-linux-gnu). Programs are linked statically and run on this machine under
# qemu-aarch64 (Debian's qemu-user): CTest, test discovery and the end-to-end tests start every
# target program through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(SHELLWALL_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and packages of the target only; programs (the emulator) of this machine.
set(CMAKE_FIND_ROOT_PATH ${SHELLWALL_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static programs need no loader of the target; -L still serves any dynamic one.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(SHELLWALL_QEMU_AARCH64 qemu-aarch64)
if(NOT SHELLWALL_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 not found: install Debian's qemu-user to run aarch64 programs here")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${SHELLWALL_QEMU_AARCH64} -L ${SHELLWALL_TARGET_ROOT})
