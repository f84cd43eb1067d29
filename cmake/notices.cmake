# The notices of what each released program contains from others: the one list of those parts,
# and shellwall_write_notices(), which writes an artifact's notices file from it (THIRD-PARTY.txt,
# NOTICES.TXT on DOS), each part's licence as this machine's own copy states it.
#
#   shellwall_write_notices(ARTIFACT OUTPUT [CRLF])
#
# ARTIFACT is linux (the static Linux program), win64, dos or web. The web parts need
# shellwall_xterm_dir (xterm.js as npm installed it), the DOS part shellwall_softfp_dir (the
# extracted gcc sources of src/dos/soft-fp/extract.cmake), set where the function is called.

# Each part: the artifacts holding it, its name, the Debian package whose version it is, what of
# it the program holds, and its licence texts: whole files, or the text of a file from the line
# that begins with FROM to the end of the line holding TO.
macro(shellwall_notice_parts)
  set(parts glibc gcc_linux mingw gcc_mingw softfp xterm emscripten)

  set(glibc_in linux)
  set(glibc_name "The GNU C Library (glibc)")
  set(glibc_package libc6)
  set(glibc_what
      "The static Linux program contains the parts of glibc's static libraries (libc.a, libm.a) that\n"
      "it calls. glibc is under the GNU Lesser General Public License 2.1 or later, whose text\n"
      "follows. Its section 6 lets such a program be distributed under terms of its own choice (the\n"
      "MIT licence, which permits modification and reverse engineering) with this notice and the\n"
      "licence's text, provided the user can have glibc's source and can link the program again\n"
      "with a modified glibc. This release meets the second with its complete source,\n"
      "shellwall-@VERSION@.tar.gz, published in the same place as this program: it builds the\n"
      "program with the same command (cmake --workflow --preset release), against any glibc. The\n"
      "first is met by publishing, in that same place, the source of the glibc it was linked\n"
      "with: Debian's source package glibc @PACKAGE_VERSION@, also at\n"
      "https://snapshot.debian.org/package/glibc/@PACKAGE_VERSION@/ .")
  set(glibc_texts /usr/share/doc/libc6/copyright /usr/share/common-licenses/LGPL-2.1)

  set(gcc_linux_in linux)
  set(gcc_linux_name "The GCC runtime libraries: libstdc++ and libgcc")
  set(gcc_linux_package libstdc++-12-dev)
  set(gcc_linux_what
      "The static Linux program contains parts of libstdc++ and libgcc, under the GNU General Public\n"
      "License 3 with the GCC Runtime Library Exception 3.1, which lets a program compiled by GCC\n"
      "carry them under terms of its own choice (the terms below, the GPL 3 is in\n"
      "/usr/share/common-licenses/GPL-3 on Debian and at https://www.gnu.org/licenses/gpl-3.0.txt).")
  set(gcc_linux_texts /usr/share/doc/gcc-12-base/copyright)
  set(gcc_linux_from "GCC is Copyright")
  set(gcc_linux_to "requirements of the license of GCC.")

  set(mingw_in win64)
  set(mingw_name "The mingw-w64 runtime")
  set(mingw_package mingw-w64-x86-64-dev)
  set(mingw_what
      "shellwall.exe contains mingw-w64's start-up code and parts of its C runtime library\n"
      "(mingw-w64-crt) and of winpthreads, which the program is linked with statically. Debian's\n"
      "copyright file of the package, below, states the licences of every part.")
  set(mingw_texts /usr/share/doc/mingw-w64-x86-64-dev/copyright)

  set(gcc_mingw_in win64)
  set(gcc_mingw_name "The GCC runtime libraries of mingw-w64's GCC: libstdc++ and libgcc")
  set(gcc_mingw_package gcc-mingw-w64-x86-64-posix-runtime)
  set(gcc_mingw_what
      "shellwall.exe contains parts of libstdc++ and libgcc, under the GNU General Public License 3\n"
      "with the GCC Runtime Library Exception 3.1, which lets a program compiled by GCC carry them\n"
      "under terms of its own choice (the terms below, the GPL 3 is at\n"
      "https://www.gnu.org/licenses/gpl-3.0.txt).")
  set(gcc_mingw_texts /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright)
  set(gcc_mingw_from "${gcc_linux_from}")
  set(gcc_mingw_to "${gcc_linux_to}")

  set(softfp_in dos)
  set(softfp_name "libgcc's soft-fp routines and longlong.h")
  set(softfp_package gcc-12-source)
  set(softfp_what
      "SHELLWAL.COM contains libgcc's soft-fp routines for float and double arithmetic and\n"
      "conversions, compiled from Debian's gcc-12-source. Each file of soft-fp and longlong.h\n"
      "carries the notice below: the GNU Lesser General Public License 2.1 or later, with unlimited\n"
      "permission to link the compiled file into other programs and to distribute them.")
  set(softfp_texts ${shellwall_softfp_dir}/libgcc/soft-fp/soft-fp.h ${shellwall_softfp_dir}/include/longlong.h)
  set(softfp_from "/* ")
  set(softfp_to "*/")

  set(xterm_in web)
  set(xterm_name "xterm.js")
  set(xterm_package "")
  set(xterm_what "The page's terminal, xterm.js and xterm.css, is xterm.js @XTERM_VERSION@ (npm's @xterm/xterm).")
  set(xterm_texts ${shellwall_xterm_dir}/LICENSE)

  set(emscripten_in web)
  set(emscripten_name "emscripten")
  set(emscripten_package emscripten)
  set(emscripten_what
      "shellwall.js is emscripten's loader and runtime, and shellwall.wasm contains parts of its C\n"
      "and C++ libraries (musl, libc++, libc++abi, compiler-rt, emmalloc). Debian's copyright file of\n"
      "the package, below, states the licences of every part.")
  set(emscripten_texts /usr/share/doc/emscripten/copyright)
endmacro()

set(shellwall_notices_rule "================================================================================")
set(shellwall_notices_line "--------------------------------------------------------------------------------")

# shellwall_notice_text(FILE FROM TO OUT): the file, or its lines from FROM to TO.
function(shellwall_notice_text file from to out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}, a licence text of the notices, is missing")
  endif()
  file(READ "${file}" text)
  if(NOT from STREQUAL "")
    string(FIND "${text}" "${from}" start)
    if(start LESS 0)
      message(FATAL_ERROR "${file}: no '${from}' in it")
    endif()
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "${to}" end)
    if(end LESS 0)
      message(FATAL_ERROR "${file}: no '${to}' after '${from}'")
    endif()
    string(LENGTH "${to}" to_length)
    math(EXPR end "${end} + ${to_length}")
    string(SUBSTRING "${text}" 0 ${end} text)
    string(APPEND text "\n")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(shellwall_write_notices artifact output)
  shellwall_notice_parts()
  set(VERSION ${PROJECT_VERSION})
  set(XTERM_VERSION "")
  if(shellwall_xterm_dir AND EXISTS ${shellwall_xterm_dir}/package.json)
    file(READ ${shellwall_xterm_dir}/package.json package_json)
    string(JSON XTERM_VERSION GET "${package_json}" version)
  endif()
  set(body "")
  set(count 0)
  foreach(part IN LISTS parts)
    if(NOT artifact IN_LIST ${part}_in)
      continue()
    endif()
    math(EXPR count "${count} + 1")
    set(PACKAGE_VERSION "")
    set(heading "${count}. ${${part}_name}")
    if(${part}_package)
      execute_process(COMMAND dpkg-query -W -f=\${Version} ${${part}_package}
                      OUTPUT_VARIABLE PACKAGE_VERSION RESULT_VARIABLE status ERROR_QUIET)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "the notices need Debian's package ${${part}_package}, which is not installed")
      endif()
      string(APPEND heading ", from Debian's ${${part}_package} ${PACKAGE_VERSION}")
    endif()
    string(CONCAT what ${${part}_what})
    string(CONFIGURE "${what}" what @ONLY)
    string(APPEND body "${shellwall_notices_rule}\n${heading}\n\n${what}\n")
    foreach(file IN LISTS ${part}_texts)
      shellwall_notice_text("${file}" "${${part}_from}" "${${part}_to}" text)
      string(APPEND body "${shellwall_notices_line}\n${text}")
    endforeach()
    string(APPEND body "\n")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "shellwall_write_notices: no part of the list is in '${artifact}'")
  endif()
  set(notices
      "Third-party notices of shellwall ${PROJECT_VERSION} (${artifact})\n\n"
      "shellwall itself is released under the MIT licence (the file LICENSE beside this one).\n"
      "The program also contains the parts of others listed below, under their own licences,\n"
      "whose texts follow each as Debian's (or npm's) copy of it states it.\n\n")
  string(CONCAT notices ${notices} "${body}")
  if("CRLF" IN_LIST ARGN)
    string(REPLACE "\r\n" "\n" notices "${notices}")
    string(REPLACE "\n" "\r\n" notices "${notices}")
  endif()
  file(WRITE "${output}.new" "${notices}")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
endfunction()

# shellwall_write_license(OUTPUT [CRLF]): the root LICENSE, with CR LF line ends if asked.
function(shellwall_write_license output)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE text)
  if("CRLF" IN_LIST ARGN)
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE "${output}.new" "${text}")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
endfunction()
