# For the checks of the DOS and Windows release archives, which unpack them in a scratch folder.
#
# unpack_holding(ARCHIVE FOLDER EXPECTED) unpacks ARCHIVE into FOLDER and fails the script unless
# it unpacked and FOLDER holds exactly the files EXPECTED (their paths in FOLDER, a sorted list).
function(unpack_holding archive folder expected)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}" WORKING_DIRECTORY "${folder}"
                  RESULT_VARIABLE status)
  file(GLOB_RECURSE members RELATIVE "${folder}" "${folder}/*")
  list(SORT members)
  if(NOT status EQUAL 0 OR NOT members STREQUAL expected)
    message(FATAL_ERROR "${archive} holds '${members}', not '${expected}'")
  endif()
endfunction()

# require_crlf_lines(FILE LINES) fails the script unless FILE has lines and every one of them
# ends in CR LF (the archives' texts are for DOS and Windows), and sets LINES to how many it has.
function(require_crlf_lines file lines)
  # In hexadecimal, since file(READ) drops carriage returns: every 0a after a 0d.
  file(READ "${file}" bytes HEX)
  string(REGEX MATCHALL "(^|..)0a" line_ends "${bytes}")
  string(REGEX MATCHALL "0d0a" crlf_ends "${bytes}")
  list(LENGTH line_ends line_count)
  list(LENGTH crlf_ends crlf_count)
  if(line_count EQUAL 0 OR NOT line_count EQUAL crlf_count)
    get_filename_component(text "${file}" NAME)
    message(FATAL_ERROR "${text}: ${crlf_count} of its ${line_count} line ends are CR LF")
  endif()
  set(${lines} ${line_count} PARENT_SCOPE)
endfunction()
