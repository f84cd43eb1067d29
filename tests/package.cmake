# Checks the Windows release archive that the build made (the target win64_zip): the one folder
# shellwall-<version>-win64 holding shellwall.exe, README.txt, LICENSE.txt (the project's licence)
# and THIRD-PARTY.txt (the notices of mingw-w64's runtime and GCC's runtime libraries), the texts
# with CR LF at every line end; the program stripped of its debug information and symbols, with
# the version resource and no link time in its header; and the program, run, giving the bytes of
# the tested build's program (TESTED) for --version and for every input of INPUTS
# (tests/e2e/inputs.txt) with "87" unset and set to N.
#
#   cmake -DARCHIVE=.../shellwall-x.y.z-win64.zip -DSCRATCH=... -DVERSION=x.y.z -DLICENSE=.../LICENSE
#         -DOBJDUMP=... -DWINDRES=... -DTESTED=... -DINPUTS=...
#         -DEMULATOR=<the cross build's emulator command, a list> -P package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/unpacked-archive.cmake)
foreach(name ARCHIVE SCRATCH VERSION LICENSE OBJDUMP WINDRES TESTED INPUTS EMULATOR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "package.cmake needs -D${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
set(name shellwall-${VERSION}-win64)
get_filename_component(archive_name "${ARCHIVE}" NAME)
if(NOT archive_name STREQUAL "${name}.zip" OR NOT EXISTS "${ARCHIVE}")
  message(FATAL_ERROR "no ${ARCHIVE}, or not named ${name}.zip")
endif()

unpack_holding("${ARCHIVE}" "${SCRATCH}/unpacked"
               "${name}/LICENSE.txt;${name}/README.txt;${name}/THIRD-PARTY.txt;${name}/shellwall.exe")

require_crlf_lines("${SCRATCH}/unpacked/${name}/README.txt" readme_lines)
foreach(text LICENSE.txt THIRD-PARTY.txt)
  require_crlf_lines("${SCRATCH}/unpacked/${name}/${text}" lines)
endforeach()

# The title's underline is as long as the title.
file(STRINGS "${SCRATCH}/unpacked/${name}/README.txt" title_lines LIMIT_COUNT 2)
list(GET title_lines 0 title)
list(GET title_lines 1 underline)
string(LENGTH "${title}" title_length)
string(LENGTH "${underline}" underline_length)
if(NOT title MATCHES "${VERSION}" OR NOT underline MATCHES "^=+\r?$" OR NOT title_length EQUAL underline_length)
  message(FATAL_ERROR "README.txt: the title '${title}' and its underline '${underline}' do not match")
endif()

# The licence is the project's, and the notices name what the program holds of others.
file(READ "${LICENSE}" license)
file(READ "${SCRATCH}/unpacked/${name}/LICENSE.txt" shipped_license)
string(REPLACE "\r" "" shipped_license "${shipped_license}")
if(NOT shipped_license STREQUAL license)
  message(FATAL_ERROR "LICENSE.txt is not ${LICENSE}")
endif()
file(READ "${SCRATCH}/unpacked/${name}/THIRD-PARTY.txt" notices)
foreach(expected "The mingw-w64 runtime" "GCC RUNTIME LIBRARY EXCEPTION" "mingw-w64-crt")
  string(FIND "${notices}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "THIRD-PARTY.txt does not name '${expected}'")
  endif()
endforeach()

set(program "${SCRATCH}/unpacked/${name}/shellwall.exe")
file(SIZE "${program}" size)

# Stripped: no debug sections, no symbol table.
execute_process(COMMAND "${OBJDUMP}" -f -h "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0 OR headers MATCHES " \\.debug|HAS_DEBUG|HAS_SYMS")
  message(FATAL_ERROR "${program} (${size} bytes) is not stripped:\n${headers}")
endif()
# No link time: the COFF header's time stamp (4 bytes, 8 after the "PE\0\0" that the word at
# 0x3c points to) is 0, so that two builds give the same bytes.
file(READ "${program}" pe_offset OFFSET 60 LIMIT 4 HEX)
string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" pe_offset "${pe_offset}")
math(EXPR stamp_offset "0x${pe_offset} + 8")
file(READ "${program}" stamp OFFSET ${stamp_offset} LIMIT 4 HEX)
if(NOT stamp STREQUAL "00000000")
  message(FATAL_ERROR "${program}: its header carries a link time (${stamp}, little-endian)")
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
message(STATUS "checked: ${name}.zip (${readme_lines} lines of read-me, the texts all CR LF; shellwall.exe "
               "${size} bytes, stripped, version ${VERSION}, the tested program's bytes in ${runs} runs)")
