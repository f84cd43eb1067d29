# The release, `cmake --workflow --preset release`: every artifact of one version in dist/ of this
# tree (build-release/dist/), each built in a folder of its own here, without the tests:
#
#   shellwall-VERSION.tar.gz               the source of the commit, with its source date
#   shellwall_VERSION_amd64.deb            dynamically linked with Debian's hardening flags
#   shellwall-VERSION-linux-x86_64.tar.gz  the static program, stripped, with its documents
#   shellwall-VERSION-win64.zip            mingw-w64 (cmake/windows-package.cmake)
#   shellwall-VERSION-dos.zip              clang -m16 and soft-fp (src/dos/CMakeLists.txt)
#   shellwall-VERSION-web.zip              emscripten and xterm.js (web/CMakeLists.txt)
#   SHA256SUMS                             over all of them
#
# Every build leaves the paths of the sources and of this tree out of what it makes
# (SHELLWALL_REPRODUCIBLE) and every archive carries the source date (cmake/source-date.cmake), so
# that two runs give the same bytes wherever they run, whenever, with any umask and time zone.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The release is made on an x86-64 Debian machine, without a toolchain file")
endif()
include(ExternalProject)
include(${PROJECT_SOURCE_DIR}/cmake/source-date.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/notices.cmake)
set(version ${PROJECT_VERSION})
set(dist ${CMAKE_BINARY_DIR}/dist)
set(stage ${CMAKE_BINARY_DIR}/stage)
file(MAKE_DIRECTORY ${dist})
set(archive ${PROJECT_SOURCE_DIR}/cmake/archive.cmake)
set(common_args -DSHELLWALL_TESTS=OFF -DSHELLWALL_WERROR=${SHELLWALL_WERROR} -DSHELLWALL_REPRODUCIBLE=ON
                -DSHELLWALL_REPRODUCIBLE_ROOT=${CMAKE_BINARY_DIR}
                -DSHELLWALL_SOURCE_DATE_EPOCH=${SHELLWALL_SOURCE_DATE_EPOCH})

# release_part(NAME OUTPUT TARGET ARG...): the sources built in NAME/ of this tree with the
# arguments, the target TARGET making OUTPUT (a path in that tree).
function(release_part name output target)
  ExternalProject_Add(release_${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
    CMAKE_ARGS ${common_args} ${ARGN}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/${name} --target ${target}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/${name}/${output}
    BUILD_ALWAYS ON)
endfunction()

# The static Linux program, as README's plain build makes it, but Release and stripped.
release_part(linux shellwall shellwall -DCMAKE_BUILD_TYPE=Release -DSHELLWALL_STATIC=ON)

# The Debian package's program: Debian's flags, CPPFLAGS among them, which CMake never reads.
set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(flags CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND dpkg-buildflags --get ${flags} OUTPUT_VARIABLE deb_${flags}
                  OUTPUT_STRIP_TRAILING_WHITESPACE WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags failed: the release needs Debian's dpkg-dev")
  endif()
endforeach()
# Debian 12's dpkg-buildflags leaves out two protections that hardening-check looks for and that
# dpkg 1.22's hardening=+all adds (its features stackclash and branch): added here where missing.
foreach(flag -fstack-clash-protection -fcf-protection)
  if(NOT deb_CXXFLAGS MATCHES "${flag}")
    string(APPEND deb_CXXFLAGS " ${flag}")
  endif()
endforeach()
release_part(deb shellwall shellwall -DCMAKE_BUILD_TYPE=None -DSHELLWALL_STATIC=OFF
             "-DCMAKE_CXX_FLAGS=${deb_CPPFLAGS} ${deb_CXXFLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${deb_LDFLAGS}")

set(toolchains ${PROJECT_SOURCE_DIR}/cmake)
release_part(win64 package/shellwall-${version}-win64.zip win64_zip -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_TOOLCHAIN_FILE=${toolchains}/x86_64-w64-mingw32.cmake)
release_part(dos shellwall-${version}-dos.zip shellwall_dos_zip -DCMAKE_BUILD_TYPE=MinSizeRel
             -DSHELLWALL_STATIC=OFF -DSHELLWALL_DOS_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=${toolchains}/dos.cmake)
release_part(web shellwall-${version}-web.zip web_zip -DCMAKE_BUILD_TYPE=MinSizeRel
             -DCMAKE_TOOLCHAIN_FILE=${toolchains}/wasm.cmake)

# The zips as their builds made them.
set(artifacts)
foreach(part win64 dos web)
  set(zip shellwall-${version}-${part}.zip)
  set(made ${CMAKE_BINARY_DIR}/${part}/${zip})
  if(part STREQUAL "win64")
    set(made ${CMAKE_BINARY_DIR}/${part}/package/${zip})
  endif()
  add_custom_command(OUTPUT ${dist}/${zip} COMMAND ${CMAKE_COMMAND} -E copy ${made} ${dist}/${zip}
                     DEPENDS release_${part} ${made} VERBATIM)
  list(APPEND artifacts ${dist}/${zip})
endforeach()

# The Linux tarball: one folder with the program, its manual page, a read-me, the licence and
# the notices of glibc and GCC's runtime libraries.
set(linux_name shellwall-${version}-linux-x86_64)
set(linux_tarball ${dist}/${linux_name}.tar.gz)
set(linux_texts ${CMAKE_BINARY_DIR}/linux-texts)
configure_file(${PROJECT_SOURCE_DIR}/doc/linux/README.txt ${linux_texts}/README.txt @ONLY)
shellwall_write_license(${linux_texts}/LICENSE)
shellwall_write_notices(linux ${linux_texts}/THIRD-PARTY.txt)
add_custom_command(OUTPUT ${linux_tarball}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/linux
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/linux/${linux_name}
  COMMAND ${CMAKE_STRIP} -o ${stage}/linux/${linux_name}/shellwall ${CMAKE_BINARY_DIR}/linux/shellwall
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/shellwall.1 ${linux_texts}/README.txt
          ${linux_texts}/LICENSE ${linux_texts}/THIRD-PARTY.txt ${stage}/linux/${linux_name}/
  COMMAND ${CMAKE_COMMAND} -DROOT=${stage}/linux -DNAME=${linux_name} -DOUTPUT=${linux_tarball}
          -DEPOCH=${SHELLWALL_SOURCE_DATE_EPOCH} -P ${archive}
  DEPENDS release_linux ${CMAKE_BINARY_DIR}/linux/shellwall ${PROJECT_SOURCE_DIR}/doc/shellwall.1
          ${linux_texts}/README.txt ${linux_texts}/LICENSE ${linux_texts}/THIRD-PARTY.txt ${archive}
  COMMENT "${linux_name}.tar.gz"
  VERBATIM)
list(APPEND artifacts ${linux_tarball})

# The Debian package (cmake/deb.cmake).
set(SHELLWALL_MAINTAINER "The shellwall authors <shellwall@example.org>" CACHE STRING
    "The Debian package's Maintainer field")
set(deb ${dist}/shellwall_${version}_amd64.deb)
add_custom_command(OUTPUT ${deb}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${CMAKE_BINARY_DIR}/deb/shellwall -DSOURCE=${PROJECT_SOURCE_DIR}
          -DSTAGE=${stage}/deb -DOUTPUT=${deb} -DVERSION=${version} -DEPOCH=${SHELLWALL_SOURCE_DATE_EPOCH}
          -DSTRIP=${CMAKE_STRIP} "-DMAINTAINER=${SHELLWALL_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/deb.cmake
  DEPENDS release_deb ${CMAKE_BINARY_DIR}/deb/shellwall ${PROJECT_SOURCE_DIR}/cmake/deb.cmake
          ${PROJECT_SOURCE_DIR}/doc/shellwall.1 ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "shellwall_${version}_amd64.deb"
  VERBATIM)
list(APPEND artifacts ${deb})

# The source tarball (cmake/source-tarball.cmake): the commit's files, or, built from a source
# tarball, the files its MANIFEST lists.
set(source_tarball ${dist}/shellwall-${version}.tar.gz)
add_custom_command(OUTPUT ${source_tarball}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DSTAGE=${stage}/source -DNAME=shellwall-${version}
          -DOUTPUT=${source_tarball} -DEPOCH=${SHELLWALL_SOURCE_DATE_EPOCH}
          -P ${PROJECT_SOURCE_DIR}/cmake/source-tarball.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/source-tarball.cmake ${archive}
  COMMENT "shellwall-${version}.tar.gz"
  VERBATIM)
list(APPEND artifacts ${source_tarball})

set(artifact_names)
foreach(artifact IN LISTS artifacts)
  get_filename_component(artifact_name ${artifact} NAME)
  list(APPEND artifact_names ${artifact_name})
endforeach()
list(SORT artifact_names)
add_custom_command(OUTPUT ${dist}/SHA256SUMS
  COMMAND sha256sum ${artifact_names} > SHA256SUMS
  DEPENDS ${artifacts}
  WORKING_DIRECTORY ${dist}
  COMMENT "SHA256SUMS"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${dist}/SHA256SUMS)
