# The end-to-end tests of the WebAssembly build. Their harness needs fork and pseudo-terminals, so
# it is built for this machine, as a project of its own (CMakeLists.txt here) in host-e2e/ of the
# WebAssembly build tree, and starts the programs through their node runners
# (shellwall-node.js, getch_probe-node.js). The same project builds the Linux program from the
# same sources, for the bytes that the WebAssembly program must give and the screens that the
# page must show. Its tests are the WebAssembly build's: CTest takes them from host-e2e/.
include(ExternalProject)
set(host_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/host-e2e)
ExternalProject_Add(host_e2e
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${host_e2e_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCMAKE_CXX_COMPILER=g++
             -DSHELLWALL_WERROR=${SHELLWALL_WERROR}
             -DSHELLWALL_VERSION=${PROJECT_VERSION}
             -DSHELLWALL_PROGRAM=${PROJECT_BINARY_DIR}/shellwall-node.js
             -DSHELLWALL_PROBE=${PROJECT_BINARY_DIR}/getch_probe-node.js
             -DSHELLWALL_EMULATOR=${SHELLWALL_NODE}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS shellwall getch_probe)

include(${PROJECT_SOURCE_DIR}/cmake/host-test-run.cmake)
shellwall_run_host_tests(${host_e2e_dir})
# Where the Linux program of the same sources is, for the page's tests (web/).
set(SHELLWALL_LINUX_REFERENCE ${host_e2e_dir}/shellwall_linux PARENT_SCOPE)
