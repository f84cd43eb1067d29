# Starts wine's server for the prefix and keeps it running (ACTION=start), or ends it with every
# program still running there (ACTION=stop): CTest's setup and cleanup around the Windows tests,
# so that each of them starts in a fraction of a second rather than with a server of its own.
#
#   cmake -DWINESERVER=/usr/lib/wine/wineserver -DWINE64=/usr/lib/wine/wine64 -DWINEPREFIX=...
#         -DACTION=start|stop -P wineserver.cmake
set(ENV{WINEPREFIX} "${WINEPREFIX}")
set(ENV{WINEDEBUG} "-all")
if(ACTION STREQUAL "start")
  # Status 2: a server of this prefix is running already, which serves as well.
  # The server goes on in the background: it must hold no pipe of this process open.
  execute_process(COMMAND "${WINESERVER}" --persistent RESULT_VARIABLE status
                  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT status EQUAL 0 AND NOT status EQUAL 2)
    message(FATAL_ERROR "${WINESERVER} --persistent: status ${status}")
  endif()
  # The first program of a server starts wine's services, which keep the descriptors they are
  # given: wineboot starts them here with nothing of a test's.
  execute_process(COMMAND "${WINE64}" wineboot RESULT_VARIABLE status
                  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${WINE64} wineboot: status ${status}")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND "${WINESERVER}" --kill)  # status 1: there was none
else()
  message(FATAL_ERROR "wineserver.cmake needs -DACTION=start or stop")
endif()
