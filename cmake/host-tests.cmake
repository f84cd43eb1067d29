# The common part of the test projects that a cross build makes for this machine (the end-to-end
# harnesses of the Windows and WebAssembly builds, the DOSBox tests of the DOS build): C++20, the
# compile commands for clang-tidy, the project's warnings, and the -D settings the project needs.
#
#   include(.../cmake/host-tests.cmake)
#   shellwall_host_tests_need("the DOS tests" SHELLWALL_DOS_COM SHELLWALL_LAUNCH_COM ...)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)  # for clang-tidy
option(SHELLWALL_WERROR "Treat warnings as errors" ON)
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(SHELLWALL_WERROR)
  add_compile_options(-Werror)
endif()

# shellwall_host_tests_need(WHAT NAME...): stop with a message unless every NAME is set.
function(shellwall_host_tests_need what)
  foreach(name ${ARGN})
    if(NOT ${name})
      message(FATAL_ERROR "${what} need -D${name}=...")
    endif()
  endforeach()
endfunction()
