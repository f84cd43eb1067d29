# The Windows release: shellwall.exe and README.txt (made here from doc/windows/README.txt, with
# the version filled in and CR LF line ends), installed side by side and packed by CPack's ZIP
# generator into shellwall-<version>-win64.zip:
#
#   cpack --preset windows          (after cmake --build --preset windows)
file(READ ${CMAKE_CURRENT_LIST_DIR}/README.txt readme)
string(REPLACE "@VERSION@" "${PROJECT_VERSION}" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
set(windows_readme ${CMAKE_BINARY_DIR}/README.txt)
if(EXISTS ${windows_readme})
  file(READ ${windows_readme} made)
endif()
if(NOT made STREQUAL readme)
  file(WRITE ${windows_readme} "${readme}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/README.txt)

install(TARGETS shellwall RUNTIME DESTINATION .)
install(FILES ${windows_readme} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME shellwall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME shellwall-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
