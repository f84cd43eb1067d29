# The Windows release: shellwall.exe and README.txt (made from doc/windows/README.txt with the
# version filled in and CR LF line ends) side by side, packed by CPack's ZIP generator into
# package/shellwall-<version>-win64.zip of the build tree:
#
#   cpack --preset windows          (after cmake --build --preset windows)
set(windows_readme ${CMAKE_BINARY_DIR}/README.txt)
configure_file(${CMAKE_SOURCE_DIR}/doc/windows/README.txt ${windows_readme} @ONLY NEWLINE_STYLE CRLF)

install(TARGETS shellwall RUNTIME DESTINATION .)
install(FILES ${windows_readme} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME shellwall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME shellwall-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
