# The page's folder as a zip whose files stand in one folder NAME, the same bytes from every build
# of the same files (cmake/archive.cmake; EPOCH is the time every member carries).
#
#   cmake -DFOLDER=build-wasm/web -DZIP=shellwall-x.y.z-web.zip -DNAME=shellwall-x.y.z-web
#         -DEPOCH=<seconds since 1970> -P zip.cmake
get_filename_component(scratch "${ZIP}.tree" ABSOLUTE)
file(REMOVE_RECURSE "${scratch}")
file(COPY "${FOLDER}/" DESTINATION "${scratch}/${NAME}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${scratch} -DNAME=${NAME} -DOUTPUT=${ZIP} -DEPOCH=${EPOCH}
                        -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/archive.cmake" RESULT_VARIABLE status)
file(REMOVE_RECURSE "${scratch}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "making ${ZIP} failed (${status})")
endif()
