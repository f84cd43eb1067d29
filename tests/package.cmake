# Makes the Windows release archive in a scratch directory with CPack and checks it: the one
# folder shellwall-<version>-win64 holding shellwall.exe and README.txt, whose every line ends
# with CR LF; and the program's version resource.
#
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DVERSION=x.y.z -DWINDRES=... -P package.cmake
foreach(name BUILD_DIR SCRATCH VERSION WINDRES)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "package.cmake needs -D${name}=...")
  endif()
endforeach()

get_filename_component(cmake_dir "${CMAKE_COMMAND}" DIRECTORY)
find_program(CPACK cpack HINTS "${cmake_dir}" REQUIRED)
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
set(name shellwall-${VERSION}-win64)
set(archive "${SCRATCH}/${name}.zip")
if(NOT status EQUAL 0 OR NOT EXISTS "${archive}")
  message(FATAL_ERROR "cpack: status ${status}, no ${archive}:\n${log}")
endif()

file(MAKE_DIRECTORY "${SCRATCH}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}" WORKING_DIRECTORY "${SCRATCH}/unpacked"
                RESULT_VARIABLE status)
file(GLOB_RECURSE members RELATIVE "${SCRATCH}/unpacked" "${SCRATCH}/unpacked/*")
list(SORT members)
set(expected "${name}/README.txt;${name}/shellwall.exe")
if(NOT status EQUAL 0 OR NOT members STREQUAL expected)
  message(FATAL_ERROR "${archive} holds '${members}', not '${expected}'")
endif()

# In hexadecimal, since file(READ) drops carriage returns: no 0a without 0d before it.
file(READ "${SCRATCH}/unpacked/${name}/README.txt" readme HEX)
string(REGEX MATCHALL "(^|..)0a" line_ends "${readme}")
string(REGEX MATCHALL "0d0a" crlf_ends "${readme}")
list(LENGTH line_ends lines)
list(LENGTH crlf_ends crlf_lines)
if(lines EQUAL 0 OR NOT lines EQUAL crlf_lines)
  message(FATAL_ERROR "README.txt: ${crlf_lines} of its ${lines} line ends are CR LF")
endif()

set(program "${SCRATCH}/unpacked/${name}/shellwall.exe")

# The version resource, as the resource compiler reads it back from the program.
execute_process(COMMAND "${WINDRES}" -i "${program}" -O rc RESULT_VARIABLE status OUTPUT_VARIABLE resources
                ERROR_VARIABLE resources)
string(REPLACE "." ", " version_numbers "${VERSION}")
foreach(expected "FILEVERSION ${version_numbers}, 0" "PRODUCTVERSION ${version_numbers}, 0"
        "VALUE \"FileVersion\", \"${VERSION}\"" "VALUE \"ProductVersion\", \"${VERSION}\""
        "VALUE \"ProductName\", \"shellwall\"" "VALUE \"OriginalFilename\", \"shellwall.exe\"")
  string(FIND "${resources}" "${expected}" at)
  if(NOT status EQUAL 0 OR at LESS 0)
    message(FATAL_ERROR "${program}: no '${expected}' in its resources (status ${status}):\n${resources}")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "packed and checked: ${name}.zip (${lines} lines of read-me, all CR LF; version ${VERSION})")
