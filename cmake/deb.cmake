cmake_minimum_required(VERSION 3.25)
# The Debian package, from a tree staged here and packed by dpkg-deb: usr/bin/shellwall
# (PROGRAM, stripped as Debian's dh_strip strips), its manual page and the documents a Debian
# package carries (copyright in Debian's machine-readable format, the changelog, NEWS), each
# compressed with gzip -n; DEBIAN/control with the shared libraries' packages that
# dpkg-shlibdeps finds, and md5sums. dpkg-deb writes root as every file's owner and takes its
# times from SOURCE_DATE_EPOCH, so the package has the same bytes from every build.
# (dpkg-deb rather than CPack's DEB generator: it is Debian's own tool, which lintian's checks are
# made for, and it sorts the members and fixes owners and times itself; CPack would take the times
# and modes from the build tree and write control fields of its own.)
#
#   cmake -DPROGRAM=... -DSOURCE=<the sources> -DSTAGE=... -DOUTPUT=....deb -DVERSION=x.y.z
#         -DEPOCH=... -DSTRIP=strip -DMAINTAINER="Name <address>" -P deb.cmake
foreach(name PROGRAM SOURCE STAGE OUTPUT VERSION EPOCH STRIP MAINTAINER)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "deb.cmake needs -D${name}=...")
  endif()
endforeach()
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}\n${output}")
  endif()
endfunction()

# gzip_into(SOURCE TARGET): TARGET, SOURCE compressed without its name or time.
function(gzip_into source target)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
endfunction()

file(REMOVE_RECURSE "${STAGE}")
set(root "${STAGE}/shellwall")
set(doc "${root}/usr/share/doc/shellwall")
file(MAKE_DIRECTORY "${root}/DEBIAN" "${root}/usr/bin" "${root}/usr/share/man/man1" "${doc}")
run("${STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded -o "${root}/usr/bin/shellwall"
    "${PROGRAM}")
gzip_into("${SOURCE}/doc/shellwall.1" "${root}/usr/share/man/man1/shellwall.1.gz")
gzip_into("${SOURCE}/NEWS" "${doc}/NEWS.gz")

# copyright: the project's licence, MIT (Debian's name for it is Expat), as the format writes a
# licence text: each line indented by one space, an empty line as " .".
file(READ "${SOURCE}/LICENSE" license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${license}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n+" "" license "${license}")
string(REGEX REPLACE "\n\n+" "\n.\n" license "${license}")
string(STRIP "${license}" license)
string(REPLACE "\n" "\n " license " ${license}")
file(WRITE "${doc}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: shellwall\n"
     "Source: shellwall-${VERSION}.tar.gz, released beside this package\n\n"
     "Files: *\n"
     "Copyright: ${copyright_holder}\n"
     "License: Expat\n"
     "${license}\n")

# changelog: the package is its own upstream (a native package), so the changelog is Debian's
# format; the release's changes are in NEWS.
execute_process(COMMAND date -u -R -d @${EPOCH} OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE "${STAGE}/changelog"
     "shellwall (${VERSION}) unstable; urgency=medium\n\n"
     "  * shellwall ${VERSION}: the changes are in /usr/share/doc/shellwall/NEWS.gz.\n\n"
     " -- ${MAINTAINER}  ${date}\n")
gzip_into("${STAGE}/changelog" "${doc}/changelog.gz")

# The shared libraries' packages, as dpkg-shlibdeps finds them for the program; it reads
# debian/control of its working folder.
file(MAKE_DIRECTORY "${STAGE}/deps/debian")
file(WRITE "${STAGE}/deps/debian/control" "Source: shellwall\n\nPackage: shellwall\nArchitecture: amd64\n")
execute_process(COMMAND dpkg-shlibdeps -O "${root}/usr/bin/shellwall" WORKING_DIRECTORY "${STAGE}/deps"
                OUTPUT_VARIABLE substvars RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps: ${status} ${errors}")
endif()
set(depends "${CMAKE_MATCH_1}")

# Modes whatever the umask, and every time the source date.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" OR entry STREQUAL "${root}/usr/bin/shellwall")
    run(chmod 0755 "${entry}")
  else()
    run(chmod 0644 "${entry}")
  endif()
endforeach()
run(chmod 0755 "${root}")

execute_process(COMMAND du -k -s --apparent-size "${root}/usr" OUTPUT_VARIABLE size)
string(REGEX MATCH "^[0-9]+" size "${size}")
file(WRITE "${root}/DEBIAN/control"
     "Package: shellwall\n"
     "Version: ${VERSION}\n"
     "Architecture: amd64\n"
     "Maintainer: ${MAINTAINER}\n"
     "Installed-Size: ${size}\n"
     "Depends: ${depends}\n"
     "Section: science\n"
     "Priority: optional\n"
     "Description: wall thickness of a cylindrical shell under water pressure\n"
     " shellwall computes the wall thickness that a thin-walled cylindrical shell\n"
     " needs to carry the pressure of water at the depths 0, 200, 1000 and 6000 m:\n"
     " h1 from the strength of the material and h2 from the stability of the\n"
     " shell, in metres, for a standard material and shell or typed-in values.\n"
     " It is a faithful port of an old interactive console program: the same\n"
     " dialogue, the same report letter for letter and the same figures bit for\n"
     " bit.\n")
file(GLOB_RECURSE files RELATIVE "${root}" "${root}/usr/*")
list(SORT files)
execute_process(COMMAND md5sum ${files} WORKING_DIRECTORY "${root}" OUTPUT_FILE "${root}/DEBIAN/md5sums"
                RESULT_VARIABLE status)
run(chmod 0644 "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums")
run(chmod 0755 "${root}/DEBIAN")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
run(touch -h -d @${EPOCH} ${entries} "${root}")

file(REMOVE "${OUTPUT}")
run(dpkg-deb --root-owner-group -Zxz --build "${root}" "${OUTPUT}")
file(REMOVE_RECURSE "${STAGE}")
