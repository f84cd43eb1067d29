# WebAssembly for web browsers and node, with Debian's emscripten (3.1.6; apt-get install -y
# emscripten, which ships its libraries prebuilt and works offline):
#
#   cmake -S . -B build-wasm --toolchain cmake/wasm.cmake
#
# The console is console-wasm.cpp. Programs end in .js (the loader) beside .wasm; the tests run
# them under node: a test program directly, shellwall through its runner shellwall-node.js.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(SHELLWALL_CONSOLE wasm)

# emcc runs node scripts that need Debian's acorn, found through NODE_PATH.
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# What emscripten's libc++ and libc lack or number otherwise, bridged for every source.
set(CMAKE_CXX_FLAGS_INIT "-include ${CMAKE_CURRENT_LIST_DIR}/wasm-bridge.h")

find_program(SHELLWALL_NODE node)
if(NOT SHELLWALL_NODE)
  message(FATAL_ERROR "node not found: install Debian's nodejs to run WebAssembly programs here")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${SHELLWALL_NODE})
