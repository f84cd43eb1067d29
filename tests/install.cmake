# Installs a build into a scratch prefix and checks what lands there: the program, which runs and
# tells the project's version, and its document (the manual page on POSIX, the read-me on
# Windows), the same as the source it is made from; the manual page names that version.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPROGRAM=bin/shellwall -DDOCUMENT=share/man/man1/shellwall.1
#         -DDOCUMENT_SOURCE=.../doc/shellwall.1 -DVERSION=x.y.z
#         [-DEMULATOR=<the cross build's emulator command, a list>] -P install.cmake
foreach(name BUILD_DIR PREFIX PROGRAM DOCUMENT DOCUMENT_SOURCE VERSION)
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

set(program "${PREFIX}/${PROGRAM}")
set(document "${PREFIX}/${DOCUMENT}")
foreach(file "${program}" "${document}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}\n${log}")
  endif()
endforeach()

# A Windows program ends its line with CR LF.
if(PROGRAM MATCHES "\\.exe$")
  set(line_end "\r\n")
else()
  set(line_end "\n")
endif()
# Through a file and in hexadecimal: execute_process and file(READ) make a line feed of CR LF.
execute_process(COMMAND ${EMULATOR} "${program}" --version INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_FILE "${PREFIX}/version.out" ERROR_VARIABLE errors)
file(READ "${PREFIX}/version.out" version HEX)
string(HEX "shellwall ${VERSION}${line_end}" expected)
if(NOT status EQUAL 0 OR NOT version STREQUAL expected)
  message(FATAL_ERROR "installed ${program} --version: status ${status}, bytes ${version} (${expected} "
                      "expected) '${errors}'")
endif()

# The manual page's title line names the version it describes, so a release cannot leave it behind:
# .TH SHELLWALL 1 "YYYY-MM-DD" "shellwall VERSION" ...
if(DOCUMENT MATCHES "\\.1$")
  file(STRINGS "${DOCUMENT_SOURCE}" title REGEX "^\\.TH " LIMIT_COUNT 1)
  string(REPLACE "." "\\." version_pattern "${VERSION}")
  if(NOT title MATCHES "^\\.TH SHELLWALL 1 \"[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\" \"shellwall ${version_pattern}\" ")
    message(FATAL_ERROR "${DOCUMENT_SOURCE}: the title line '${title}' does not name shellwall ${VERSION} and a date")
  endif()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${DOCUMENT_SOURCE}" "${document}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${document} differs from ${DOCUMENT_SOURCE}")
endif()

file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed and checked: ${program}, ${document}")
