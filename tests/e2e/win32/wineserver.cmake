# Starts wine's server for the prefix and keeps it running (ACTION=start), or ends it with every
# program still running there (ACTION=stop): CTest's setup and cleanup around the Windows tests,
# so that each of them starts in a fraction of a second rather than with a server of its own.
#
#   cmake -DWINESERVER=/usr/lib/wine/wineserver -DWINEPREFIX=... -DACTION=start|stop -P wineserver.cmake
set(ENV{WINEPREFIX} "${WINEPREFIX}")
if(ACTION STREQUAL "start")
  # Status 2: a server of this prefix is running already, which serves as well.
  execute_process(COMMAND "${WINESERVER}" --persistent RESULT_VARIABLE status)
  if(NOT status EQUAL 0 AND NOT status EQUAL 2)
    message(FATAL_ERROR "${WINESERVER} --persistent: status ${status}")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND "${WINESERVER}" --kill)  # status 1: there was none
else()
  message(FATAL_ERROR "wineserver.cmake needs -DACTION=start or stop")
endif()
