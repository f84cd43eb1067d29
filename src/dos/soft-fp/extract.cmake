# Extracts libgcc's soft-fp and longlong.h from Debian's gcc-12-source tarball into the build
# tree, once; sets shellwall_softfp_dir and shellwall_softfp_sources (the routines of binary32
# and binary64 that clang calls under soft-float: each in a file of its own, so that the
# library gives the link only those it uses).
set(SHELLWALL_GCC_SOURCE /usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz CACHE FILEPATH
    "Debian's gcc-12-source tarball, for libgcc's soft-fp")
set(shellwall_softfp_root ${CMAKE_BINARY_DIR}/gcc-source)
set(shellwall_softfp_dir ${shellwall_softfp_root}/gcc-12.2.0)
if(NOT EXISTS ${shellwall_softfp_dir}/libgcc/soft-fp/soft-fp.h OR NOT EXISTS ${shellwall_softfp_dir}/include/longlong.h)
  if(NOT EXISTS ${SHELLWALL_GCC_SOURCE})
    message(FATAL_ERROR "${SHELLWALL_GCC_SOURCE} not found: install Debian's gcc-12-source")
  endif()
  message(STATUS "Extracting soft-fp from ${SHELLWALL_GCC_SOURCE}")
  file(MAKE_DIRECTORY ${shellwall_softfp_root})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${SHELLWALL_GCC_SOURCE}
                          gcc-12.2.0/libgcc/soft-fp gcc-12.2.0/include/longlong.h
                  WORKING_DIRECTORY ${shellwall_softfp_root} COMMAND_ERROR_IS_FATAL ANY)
endif()
set(shellwall_softfp_routines
    negdf2
    addsf3 mulsf3 divsf3 negsf2
    extendsfdf2 truncdfsf2
    fixdfsi fixunsdfsi fixdfdi fixunsdfdi floatsidf floatunsidf floatdidf floatundidf
    fixsfsi fixunssfsi fixsfdi fixunssfdi floatunsisf floatdisf floatundisf)
set(shellwall_softfp_sources)
foreach(routine IN LISTS shellwall_softfp_routines)
  list(APPEND shellwall_softfp_sources ${shellwall_softfp_dir}/libgcc/soft-fp/${routine}.c)
endforeach()
