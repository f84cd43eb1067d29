# Cross build for a Debian Linux architecture with Debian's cross compiler g++-TRIPLET (its
# libraries and headers in /usr/TRIPLET), chosen by the GNU triplet of the target:
#
#   cmake -S . -B build-armhf --toolchain cmake/linux-cross.cmake -DSHELLWALL_TRIPLET=arm-linux-gnueabihf
#
#   Debian name  triplet                  emulator
#   arm64        aarch64-linux-gnu        qemu-aarch64
#   armhf        arm-linux-gnueabihf      qemu-arm
#   armel        arm-linux-gnueabi        qemu-arm
#   i386         i686-linux-gnu           qemu-i386
#   ppc64el      powerpc64le-linux-gnu    qemu-ppc64le
#   riscv64      riscv64-linux-gnu        qemu-riscv64
#   s390x        s390x-linux-gnu          qemu-s390x
#
# Programs are linked statically and run on this machine under the qemu-user emulator (Debian's
# qemu-user): CTest, test discovery and the end-to-end tests start every target program through
# CMAKE_CROSSCOMPILING_EMULATOR.
set(SHELLWALL_TRIPLET "" CACHE STRING "GNU triplet of the target, for instance arm-linux-gnueabihf")
# The checks of the compiler run in projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SHELLWALL_TRIPLET)

string(REGEX MATCH "^[^-]+" shellwall_processor "${SHELLWALL_TRIPLET}")
set(shellwall_emulator_aarch64 qemu-aarch64)
set(shellwall_emulator_arm qemu-arm)
set(shellwall_emulator_i686 qemu-i386)
set(shellwall_emulator_powerpc64le qemu-ppc64le)
set(shellwall_emulator_riscv64 qemu-riscv64)
set(shellwall_emulator_s390x qemu-s390x)
set(shellwall_emulator "${shellwall_emulator_${shellwall_processor}}")
if(NOT shellwall_emulator)
  message(FATAL_ERROR "SHELLWALL_TRIPLET \"${SHELLWALL_TRIPLET}\" is none of those in cmake/linux-cross.cmake")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${shellwall_processor})
set(SHELLWALL_TARGET_ROOT /usr/${SHELLWALL_TRIPLET})
set(CMAKE_C_COMPILER ${SHELLWALL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SHELLWALL_TRIPLET}-g++)

# Libraries, headers and packages of the target only; programs (the emulator) of this machine.
set(CMAKE_FIND_ROOT_PATH ${SHELLWALL_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static programs need no loader of the target; -L still serves any dynamic one.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(SHELLWALL_QEMU_${shellwall_processor} ${shellwall_emulator})
if(NOT SHELLWALL_QEMU_${shellwall_processor})
  message(FATAL_ERROR "${shellwall_emulator} not found: install Debian's qemu-user to run ${shellwall_processor} programs here")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${SHELLWALL_QEMU_${shellwall_processor}} -L ${SHELLWALL_TARGET_ROOT})
