cmake_minimum_required(VERSION 3.25)
# Packs the folder NAME under ROOT into OUTPUT, a .zip or a .tar.gz, the same bytes from every
# build of the same files: members sorted by name, every time the source date (EPOCH, seconds
# since 1970, in UTC: a zip stores local time), owner and group root, modes 0644 for files and
# 0755 for folders and programs whatever the umask, no extra fields (Info-ZIP's -X) and no time in
# the gzip header (gzip -n). Needs GNU tar and gzip, or Info-ZIP's zip.
#
#   cmake -DROOT=stage -DNAME=shellwall-x.y.z-win64 -DOUTPUT=dist/shellwall-x.y.z-win64.zip
#         -DEPOCH=1798675200 -P archive.cmake
foreach(name ROOT NAME OUTPUT EPOCH)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "archive.cmake needs -D${name}=...")
  endif()
endforeach()
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)

# The modes and times of what is packed, set on the files themselves: zip has no option for them.
file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/${NAME}/*")
list(APPEND members "${NAME}")
list(SORT members)
foreach(member IN LISTS members)
  set(path "${ROOT}/${member}")
  if(IS_DIRECTORY "${path}")
    set(mode 755)
  else()
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
    if(not_executable EQUAL 0)
      set(mode 755)
    else()
      set(mode 644)
    endif()
  endif()
  execute_process(COMMAND chmod ${mode} "${path}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND touch -h -d @${EPOCH} "${path}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

get_filename_component(output "${OUTPUT}" ABSOLUTE)
file(REMOVE "${output}")
if(output MATCHES "\\.zip$")
  # Folders with a slash, so that zip adds the entry alone, not what is in it.
  set(list "")
  foreach(member IN LISTS members)
    if(IS_DIRECTORY "${ROOT}/${member}")
      string(APPEND list "${member}/\n")
    else()
      string(APPEND list "${member}\n")
    endif()
  endforeach()
  file(WRITE "${output}.list" "${list}")
  execute_process(COMMAND zip -X -9 -q "${output}" -@ INPUT_FILE "${output}.list" WORKING_DIRECTORY "${ROOT}"
                  RESULT_VARIABLE status)
  file(REMOVE "${output}.list")
elseif(output MATCHES "\\.tar\\.gz$")
  execute_process(COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
                          --mtime=@${EPOCH} -cf - "${NAME}"
                  COMMAND gzip -9 -n
                  OUTPUT_FILE "${output}" WORKING_DIRECTORY "${ROOT}" RESULTS_VARIABLE status)
  string(REPLACE ";" "" status "${status}")
  if(status STREQUAL "00")
    set(status 0)
  endif()
else()
  message(FATAL_ERROR "archive.cmake: ${OUTPUT} is neither a .zip nor a .tar.gz")
endif()
if(NOT status EQUAL 0)
  file(REMOVE "${output}")
  message(FATAL_ERROR "packing ${OUTPUT} failed (${status})")
endif()
