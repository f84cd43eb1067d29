# Prints the size of SHELLWAL.COM and the stack left between its uninitialised data and the top
# of the segment; fails when that is below 8 KiB (the linker script refuses it as well).
#   cmake -DELF=shellwall.elf -DCOM=SHELLWAL.COM -DNM=llvm-nm -P size.cmake
file(SIZE ${COM} image_size)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "([0-9a-fA-F]+) [A-Za-z] __bss_end" found "${symbols}")
if(NOT found)
  message(FATAL_ERROR "${ELF}: no __bss_end")
endif()
math(EXPR bss_end "0x${CMAKE_MATCH_1}")
math(EXPR stack_left "65536 - ${bss_end}")
math(EXPR bss_size "${bss_end} - 256 - ${image_size}")
message(STATUS "SHELLWAL.COM: ${image_size} bytes, ${bss_size} bytes of uninitialised data, ${stack_left} bytes left for the stack")
if(stack_left LESS 8192)
  file(REMOVE ${COM})
  message(FATAL_ERROR "SHELLWAL.COM: less than 8 KiB left for the stack")
endif()
