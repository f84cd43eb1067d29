# The end-to-end tests of the Windows build. Their harness needs fork and pseudo-terminals, so it
# is built for this machine, as a project of its own (CMakeLists.txt here) in host-e2e/ of the
# Windows build tree, and starts shellwall.exe and getch_probe.exe through the build's emulator
# (wine). Its tests are the Windows build's: CTest takes them from host-e2e/.
include(ExternalProject)
# wine64 itself, with its prefix and debug setting in the environment block: the harness starts
# it directly, so that a test's closed or redirected descriptors are what the program finds.
set(emulator_environment "WINEPREFIX=${SHELLWALL_WINEPREFIX}|WINEDEBUG=-all")
set(host_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/host-e2e)
ExternalProject_Add(host_e2e
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${host_e2e_dir}
  LIST_SEPARATOR |
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DSHELLWALL_WERROR=${SHELLWALL_WERROR}
             -DSHELLWALL_VERSION=${PROJECT_VERSION}
             -DSHELLWALL_PROGRAM=$<TARGET_FILE:shellwall>
             -DSHELLWALL_PROBE=$<TARGET_FILE:getch_probe>
             -DSHELLWALL_EMULATOR=${SHELLWALL_WINE64}
             -DSHELLWALL_EMULATOR_ENV=${emulator_environment}
             -DSHELLWALL_TEST_FIXTURES=${SHELLWALL_TEST_FIXTURES}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS shellwall getch_probe wineprefix)

include(${PROJECT_SOURCE_DIR}/cmake/host-test-run.cmake)
shellwall_run_host_tests(${host_e2e_dir})
