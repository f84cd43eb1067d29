# The tests of a test project built for this machine (an ExternalProject of a cross build) run by
# this build's CTest: shellwall_run_host_tests(DIR) includes DIR's CTestTestfile.cmake into the
# calling directory's tests once that project has been built (before, it adds none).
function(shellwall_run_host_tests host_binary_dir)
  string(MAKE_C_IDENTIFIER "${host_binary_dir}" name)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/run-host-tests-${name}.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${host_binary_dir}/CTestTestfile.cmake\")\n"
       "  include(\"${host_binary_dir}/CTestTestfile.cmake\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
