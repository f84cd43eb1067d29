cmake_minimum_required(VERSION 3.25)
# Makes the page's release zip in a scratch directory, as the web_zip target does, and checks it:
# the one folder shellwall-<version>-web holding the page's files, each the same as in the page's
# folder, index.html, README.txt, LICENSE.txt (the project's licence, LICENSE) and THIRD-PARTY.txt
# (xterm.js's and emscripten's notices) among them; and made twice, minutes of file times and
# another umask apart, the same bytes.
#
#   cmake -DFOLDER=build-wasm/web -DSCRATCH=... -DVERSION=x.y.z -DLICENSE=.../LICENSE -P zip-test.cmake
foreach(name FOLDER SCRATCH VERSION LICENSE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "zip-test.cmake needs -D${name}=...")
  endif()
endforeach()
set(name shellwall-${VERSION}-web)
set(archive "${SCRATCH}/${name}.zip")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/unpacked")
set(epoch 1798675200)
execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${FOLDER} -DZIP=${archive} -DNAME=${name} -DEPOCH=${epoch}
                        -P "${CMAKE_CURRENT_LIST_DIR}/zip.cmake" RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${archive}")
  message(FATAL_ERROR "zip.cmake: status ${status}, no ${archive}")
endif()
# Again from a copy whose files are newer and group-writable, in another time zone.
file(COPY "${FOLDER}/" DESTINATION "${SCRATCH}/copy")
file(GLOB copies "${SCRATCH}/copy/*")
execute_process(COMMAND chmod g+w ${copies})
set(ENV{TZ} Pacific/Kiritimati)
execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${SCRATCH}/copy -DZIP=${SCRATCH}/again.zip -DNAME=${name}
                        -DEPOCH=${epoch} -P "${CMAKE_CURRENT_LIST_DIR}/zip.cmake" RESULT_VARIABLE status)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${archive}" "${SCRATCH}/again.zip" RESULT_VARIABLE differ)
if(NOT status EQUAL 0 OR NOT differ EQUAL 0)
  message(FATAL_ERROR "zip.cmake: two zips of the same files differ (status ${status})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}" WORKING_DIRECTORY "${SCRATCH}/unpacked"
                RESULT_VARIABLE status)
file(GLOB_RECURSE members RELATIVE "${SCRATCH}/unpacked" "${SCRATCH}/unpacked/*")
file(GLOB_RECURSE files RELATIVE "${FOLDER}" "${FOLDER}/*")
list(TRANSFORM files PREPEND "${name}/")
list(SORT members)
list(SORT files)
foreach(expected index.html README.txt LICENSE.txt THIRD-PARTY.txt)
  if(NOT "${name}/${expected}" IN_LIST members)
    message(FATAL_ERROR "${archive} holds no ${name}/${expected}")
  endif()
endforeach()
if(NOT status EQUAL 0 OR NOT members STREQUAL files)
  message(FATAL_ERROR "${archive} holds '${members}', not the page's '${files}'")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${LICENSE}" "${SCRATCH}/unpacked/${name}/LICENSE.txt"
                RESULT_VARIABLE differ)
file(READ "${SCRATCH}/unpacked/${name}/THIRD-PARTY.txt" notices)
string(FIND "${notices}" "xterm.js" xterm_at)
string(FIND "${notices}" "Copyright (c)" copyright_at)
string(FIND "${notices}" "emscripten" emscripten_at)
if(NOT differ EQUAL 0 OR xterm_at LESS 0 OR copyright_at LESS 0 OR emscripten_at LESS 0)
  message(FATAL_ERROR "${name}: LICENSE.txt is not LICENSE, or THIRD-PARTY.txt lacks xterm.js's or emscripten's notice")
endif()
foreach(member ${members})
  string(REPLACE "${name}/" "" file "${member}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${FOLDER}/${file}" "${SCRATCH}/unpacked/${member}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${member} differs from ${FOLDER}/${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
