# The manual page as HTML for the page's folder: groff's HTML output (Debian's groff; groff-base
# alone has none), without the date of the rendering, so that two builds give the same file, and
# with a viewport for phones.
#
#   cmake -DGROFF=/usr/bin/groff -DMANUAL=doc/shellwall.1 -DHTML=build-wasm/web/shellwall.1.html -P manual.cmake
execute_process(COMMAND "${GROFF}" -man -Thtml "${MANUAL}" OUTPUT_VARIABLE html ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT html MATCHES "</html>" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff -man -Thtml ${MANUAL} failed (${status}): ${errors}"
                      "(Debian: apt-get install -y groff)")
endif()
string(REGEX REPLACE "<!-- CreationDate: [^\n]*-->\n" "" html "${html}")
string(REPLACE "<head>\n" "<head>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" html "${html}")
file(WRITE "${HTML}" "${html}")
