cmake_minimum_required(VERSION 3.25)
# Makes the page's release zip in a scratch directory, as the web_zip target does, and checks it:
# the one folder shellwall-<version>-web holding the page's files, each the same as in the page's
# folder, index.html among them.
#
#   cmake -DFOLDER=build-wasm/web -DSCRATCH=... -DVERSION=x.y.z -P zip-test.cmake
foreach(name FOLDER SCRATCH VERSION)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "zip-test.cmake needs -D${name}=...")
  endif()
endforeach()
set(name shellwall-${VERSION}-web)
set(archive "${SCRATCH}/${name}.zip")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${FOLDER} -DZIP=${archive} -DNAME=${name}
                        -P "${CMAKE_CURRENT_LIST_DIR}/zip.cmake" RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${archive}")
  message(FATAL_ERROR "zip.cmake: status ${status}, no ${archive}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}" WORKING_DIRECTORY "${SCRATCH}/unpacked"
                RESULT_VARIABLE status)
file(GLOB_RECURSE members RELATIVE "${SCRATCH}/unpacked" "${SCRATCH}/unpacked/*")
file(GLOB_RECURSE files RELATIVE "${FOLDER}" "${FOLDER}/*")
list(TRANSFORM files PREPEND "${name}/")
list(SORT members)
list(SORT files)
if(NOT status EQUAL 0 OR NOT members STREQUAL files OR NOT "${name}/index.html" IN_LIST members)
  message(FATAL_ERROR "${archive} holds '${members}', not the page's '${files}'")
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
