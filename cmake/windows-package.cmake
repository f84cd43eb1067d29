# The Windows release: package/shellwall-<version>-win64.zip of the build tree, one folder
# shellwall-<version>-win64 holding shellwall.exe, README.txt (doc/windows/README.txt with the
# version filled in), LICENSE.txt and THIRD-PARTY.txt (cmake/notices.cmake), the texts with CR LF
# line ends; the target win64_zip, part of every build, packs it with cmake/archive.cmake.
#
# The tests run on this build, in its own build type (the preset's RelWithDebInfo). What is
# shipped is a Release build of the same sources, stripped: made in release/ of this tree without
# its tests (the target release_build), or, in a Release build without tests (the release
# workflow's), this tree's own program. The release tree includes this file too, with
# SHELLWALL_RELEASE_TREE on.
set(windows_readme ${CMAKE_BINARY_DIR}/README.txt)
configure_file(${CMAKE_SOURCE_DIR}/doc/windows/README.txt ${windows_readme} @ONLY NEWLINE_STYLE CRLF)

install(TARGETS shellwall RUNTIME DESTINATION .)
install(FILES ${windows_readme} DESTINATION .)

option(SHELLWALL_RELEASE_TREE "This tree is the Windows release's own build, which the zip takes the program from" OFF)
mark_as_advanced(SHELLWALL_RELEASE_TREE)
if(SHELLWALL_RELEASE_TREE)
  return()
endif()

if(NOT SHELLWALL_TESTS AND CMAKE_BUILD_TYPE STREQUAL "Release")
  set(release_program $<TARGET_FILE:shellwall>)
  set(release_target shellwall)
else()
  include(ExternalProject)
  set(release_dir ${CMAKE_BINARY_DIR}/release)
  ExternalProject_Add(release_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${release_dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
               -DCMAKE_BUILD_TYPE=Release
               -DSHELLWALL_RELEASE_TREE=ON
               -DSHELLWALL_TESTS=OFF
               -DSHELLWALL_WERROR=${SHELLWALL_WERROR}
               -DSHELLWALL_STATIC=${SHELLWALL_STATIC}
               "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${release_dir} --target shellwall
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${release_dir}/shellwall.exe
    BUILD_ALWAYS ON)
  set(release_program ${release_dir}/shellwall.exe)
  set(release_target release_build)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/notices.cmake)
set(windows_notices ${CMAKE_BINARY_DIR}/THIRD-PARTY.txt)
set(windows_license ${CMAKE_BINARY_DIR}/LICENSE.txt)
shellwall_write_notices(win64 ${windows_notices} CRLF)
shellwall_write_license(${windows_license} CRLF)

include(${CMAKE_SOURCE_DIR}/cmake/source-date.cmake)
set(windows_zip_name shellwall-${PROJECT_VERSION}-win64)
set(windows_zip ${CMAKE_BINARY_DIR}/package/${windows_zip_name}.zip)
set(windows_stage ${CMAKE_BINARY_DIR}/package/stage)
add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_stage}/${windows_zip_name}
  # strip writes the time into the header anew unless SOURCE_DATE_EPOCH gives one: 0, as the link.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_STRIP} -o ${windows_stage}/${windows_zip_name}/shellwall.exe ${release_program}
  COMMAND ${CMAKE_COMMAND} -E copy ${windows_readme} ${windows_license} ${windows_notices}
          ${windows_stage}/${windows_zip_name}/
  COMMAND ${CMAKE_COMMAND} -DROOT=${windows_stage} -DNAME=${windows_zip_name} -DOUTPUT=${windows_zip}
          -DEPOCH=${SHELLWALL_SOURCE_DATE_EPOCH} -P ${CMAKE_SOURCE_DIR}/cmake/archive.cmake
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_stage}
  DEPENDS ${release_target} ${release_program} ${windows_readme} ${windows_license} ${windows_notices}
          ${CMAKE_SOURCE_DIR}/cmake/archive.cmake
  COMMENT "${windows_zip_name}.zip"
  VERBATIM)
add_custom_target(win64_zip ALL DEPENDS ${windows_zip})
