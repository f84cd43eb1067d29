# Installs a build into a scratch prefix and checks what lands there: the program in bin/, which
# runs and tells the project's version, and the manual page in share/man/man1/, the same as doc/'s.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DMAN_PAGE=.../doc/shellwall.1 -DVERSION=x.y.z
#         [-DEMULATOR=<the cross build's emulator command, a list>] -P install.cmake
foreach(name BUILD_DIR PREFIX MAN_PAGE VERSION)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "install.cmake needs -D${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

set(program "${PREFIX}/bin/shellwall")
set(page "${PREFIX}/share/man/man1/shellwall.1")
foreach(file "${program}" "${page}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}\n${log}")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} "${program}" --version INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT version STREQUAL "shellwall ${VERSION}\n")
  message(FATAL_ERROR "installed ${program} --version: status ${status}, '${version}' '${errors}'")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${MAN_PAGE}" "${page}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${page} differs from ${MAN_PAGE}")
endif()

file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed and checked: ${program}, ${page}")
