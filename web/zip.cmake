# The page's folder as a zip whose files stand in one folder NAME.
#
#   cmake -DFOLDER=build-wasm/web -DZIP=shellwall-x.y.z-web.zip -DNAME=shellwall-x.y.z-web -P zip.cmake
get_filename_component(scratch "${ZIP}.tree" ABSOLUTE)
file(REMOVE_RECURSE "${scratch}")
file(COPY "${FOLDER}/" DESTINATION "${scratch}/${NAME}")
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "${NAME}"
                WORKING_DIRECTORY "${scratch}" RESULT_VARIABLE status)
file(REMOVE_RECURSE "${scratch}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "making ${ZIP} failed (${status})")
endif()
