# SHELLWALL_SOURCE_DATE_EPOCH: the time every file of a release archive carries, the sources' own
# date in seconds since 1970, so that two builds of the same sources give the same bytes. Taken
# from SOURCE_DATE_EPOCH in the environment if set (as Debian's tools set it), else from the file
# SOURCE_DATE_EPOCH that the source tarball carries, else from the commit of a git checkout.
if(DEFINED SHELLWALL_SOURCE_DATE_EPOCH)
  return()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SHELLWALL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH)
  file(STRINGS ${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH SHELLWALL_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE SHELLWALL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
  endif()
  if(NOT GIT_FOUND OR NOT status EQUAL 0)
    # Neither: the earliest time a zip can store (1980-01-01), the same for every build.
    message(WARNING "No SOURCE_DATE_EPOCH, no SOURCE_DATE_EPOCH file and no git commit: archives dated 1980-01-01")
    set(SHELLWALL_SOURCE_DATE_EPOCH 315532800)
  endif()
endif()
if(NOT SHELLWALL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH '${SHELLWALL_SOURCE_DATE_EPOCH}' is not a number of seconds")
endif()
