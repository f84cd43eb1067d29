# The Windows release: shellwall.exe and README.txt (made from doc/windows/README.txt with the
# version filled in and CR LF line ends) side by side, packed by CPack's ZIP generator into
# package/shellwall-<version>-win64.zip of the build tree:
#
#   cpack --preset windows          (after cmake --build --preset windows)
#
# The tests run on this build, in its own build type (the preset's RelWithDebInfo). What is
# shipped is a Release build of the same sources, made in release/ of this tree without its tests
# (the target release_build, part of every build), and installed from there by CPack with the
# debug information stripped. That tree includes this file too, with SHELLWALL_RELEASE_TREE on.
set(windows_readme ${CMAKE_BINARY_DIR}/README.txt)
configure_file(${CMAKE_SOURCE_DIR}/doc/windows/README.txt ${windows_readme} @ONLY NEWLINE_STYLE CRLF)

install(TARGETS shellwall RUNTIME DESTINATION .)
install(FILES ${windows_readme} DESTINATION .)

option(SHELLWALL_RELEASE_TREE "This tree is the Windows release's own build, which CPack installs" OFF)
mark_as_advanced(SHELLWALL_RELEASE_TREE)
if(SHELLWALL_RELEASE_TREE)
  return()
endif()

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
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${release_dir} --target shellwall
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME shellwall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME shellwall-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INSTALL_CMAKE_PROJECTS "${release_dir};shellwall;ALL;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
