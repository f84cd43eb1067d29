cmake_minimum_required(VERSION 3.25)
# The source tarball: the files of the commit checked out in SOURCE (git archive: what is
# committed, nothing of the working tree's changes or build folders), in one folder NAME, with
# two files of its own: SOURCE_DATE_EPOCH, the commit's time, from which a build without git
# dates its archives (cmake/source-date.cmake), and MANIFEST, the files, from which a build of
# the tarball makes the same tarball again.
#
#   cmake -DSOURCE=... -DSTAGE=... -DNAME=shellwall-x.y.z -DOUTPUT=....tar.gz -DEPOCH=... -P source-tarball.cmake
foreach(name SOURCE STAGE NAME OUTPUT EPOCH)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "source-tarball.cmake needs -D${name}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/${NAME}")
if(EXISTS "${SOURCE}/.git")
  # (The project's file names hold no line feed, semicolon or quote.)
  execute_process(COMMAND git -C "${SOURCE}" -c core.quotePath=false ls-files OUTPUT_VARIABLE files
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files in ${SOURCE} failed")
  endif()
  string(STRIP "${files}" files)
  string(REPLACE "\n" ";" files "${files}")
  execute_process(COMMAND git -C "${SOURCE}" archive --format=tar HEAD
                  COMMAND tar -xf - -C "${STAGE}/${NAME}" RESULTS_VARIABLE status)
  if(NOT status STREQUAL "0;0")
    message(FATAL_ERROR "git archive HEAD of ${SOURCE} failed (${status})")
  endif()
  list(REMOVE_ITEM files SOURCE_DATE_EPOCH MANIFEST)
elseif(EXISTS "${SOURCE}/MANIFEST")
  file(STRINGS "${SOURCE}/MANIFEST" files)
  foreach(file IN LISTS files)
    get_filename_component(folder "${STAGE}/${NAME}/${file}" DIRECTORY)
    file(COPY "${SOURCE}/${file}" DESTINATION "${folder}")
  endforeach()
else()
  message(FATAL_ERROR "${SOURCE} is neither a git checkout nor a source tarball (no MANIFEST)")
endif()
list(SORT files)
list(JOIN files "\n" manifest)
file(WRITE "${STAGE}/${NAME}/MANIFEST" "${manifest}\n")
file(WRITE "${STAGE}/${NAME}/SOURCE_DATE_EPOCH" "${EPOCH}\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${STAGE} -DNAME=${NAME} -DOUTPUT=${OUTPUT} -DEPOCH=${EPOCH}
                        -P "${CMAKE_CURRENT_LIST_DIR}/archive.cmake" RESULT_VARIABLE status)
file(REMOVE_RECURSE "${STAGE}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
