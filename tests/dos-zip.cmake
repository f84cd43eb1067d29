# Checks the DOS release archive that the build made (the target shellwall_dos_zip): the one
# folder SHELLWAL holding SHELLWAL.COM (the build's program, byte for byte), README.TXT,
# LICENSE.TXT (the project's licence) and NOTICES.TXT (libgcc's soft-fp), the texts with CR LF at
# every line end, every name a DOS name (eight letters, a dot, three).
#
#   cmake -DARCHIVE=.../shellwall-x.y.z-dos.zip -DCOM=.../SHELLWAL.COM -DLICENSE=.../LICENSE
#         -DSCRATCH=... -P dos-zip.cmake
include(${CMAKE_CURRENT_LIST_DIR}/unpacked-archive.cmake)
foreach(name ARCHIVE COM LICENSE SCRATCH)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "dos-zip.cmake needs -D${name}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
unpack_holding("${ARCHIVE}" "${SCRATCH}"
               "SHELLWAL/LICENSE.TXT;SHELLWAL/NOTICES.TXT;SHELLWAL/README.TXT;SHELLWAL/SHELLWAL.COM")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COM}" "${SCRATCH}/SHELLWAL/SHELLWAL.COM"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "SHELLWAL.COM in the zip is not ${COM}")
endif()
foreach(text README.TXT LICENSE.TXT NOTICES.TXT)
  require_crlf_lines("${SCRATCH}/SHELLWAL/${text}" lines)
endforeach()
file(READ "${LICENSE}" license)
file(READ "${SCRATCH}/SHELLWAL/LICENSE.TXT" shipped)
string(REPLACE "\r" "" shipped "${shipped}")
file(READ "${SCRATCH}/SHELLWAL/NOTICES.TXT" notices)
string(REPLACE "\r" "" notices "${notices}")
string(FIND "${notices}" "unlimited\n   permission to link the compiled version" exception_at)
if(NOT shipped STREQUAL license OR exception_at LESS 0)
  message(FATAL_ERROR "LICENSE.TXT is not ${LICENSE}, or NOTICES.TXT lacks soft-fp's licence")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "checked: ${ARCHIVE}")
