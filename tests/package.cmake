# Makes the Windows release archive in a scratch directory with CPack and checks it: the one
# folder shellwall-<version>-win64 holding shellwall.exe and README.txt, whose every line ends
# with CR LF; the program stripped of its debug information and symbols, with the version
# resource; and the program, run, giving the bytes of the tested build's program (TESTED) for
# --version and for every input of INPUTS (tests/e2e/inputs.txt) with "87" unset and set to N.
#
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DVERSION=x.y.z -DOBJDUMP=... -DWINDRES=... -DTESTED=...
#         -DINPUTS=... -DEMULATOR=<the cross build's emulator command, a list> -P package.cmake
foreach(name BUILD_DIR SCRATCH VERSION OBJDUMP WINDRES TESTED INPUTS EMULATOR)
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
file(SIZE "${program}" size)

# Stripped: no debug sections, no symbol table.
execute_process(COMMAND "${OBJDUMP}" -f -h "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0 OR headers MATCHES " \\.debug|HAS_DEBUG|HAS_SYMS")
  message(FATAL_ERROR "${program} (${size} bytes) is not stripped:\n${headers}")
endif()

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

# run(WHICH PROGRAM INPUT ARGUMENT...): standard output, standard error and status into
# SCRATCH/WHICH.out, .err and .status.
function(run which program input)
  file(WRITE "${SCRATCH}/input" "${input}")
  execute_process(COMMAND ${EMULATOR} "${program}" ${ARGN} INPUT_FILE "${SCRATCH}/input"
                  OUTPUT_FILE "${SCRATCH}/${which}.out" ERROR_FILE "${SCRATCH}/${which}.err"
                  RESULT_VARIABLE status)
  file(WRITE "${SCRATCH}/${which}.status" "${status}")
endfunction()

function(compare what)
  foreach(part out err status)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/tested.${part}"
                            "${SCRATCH}/shipped.${part}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      file(READ "${SCRATCH}/tested.${part}" tested HEX)
      file(READ "${SCRATCH}/shipped.${part}" shipped HEX)
      message(FATAL_ERROR "the packed program differs from ${TESTED} in its ${part} for ${what}:\n"
                          "tested  ${tested}\nshipped ${shipped}")
    endif()
  endforeach()
endfunction()

unset(ENV{87})
run(tested "${TESTED}" "" --version)
run(shipped "${program}" "" --version)
compare("--version")
file(STRINGS "${INPUTS}" inputs REGEX "^[^#]")
set(runs 0)
foreach(setting unset N)
  if(setting STREQUAL "N")
    set(ENV{87} N)
  endif()
  foreach(line IN LISTS inputs)
    string(REPLACE "\\n" "\n" input "${line}")
    run(tested "${TESTED}" "${input}")
    run(shipped "${program}" "${input}")
    compare("input '${line}', 87 ${setting}")
    math(EXPR runs "${runs} + 1")
  endforeach()
endforeach()
unset(ENV{87})

file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "packed and checked: ${name}.zip (${lines} lines of read-me, all CR LF; shellwall.exe "
               "${size} bytes, stripped, version ${VERSION}, the tested program's bytes in ${runs} runs)")
