# Compile and link time. Most of a translation unit here is Qt, the standard
# library, GoogleTest, nlohmann-json and cpp-httplib; each target therefore
# precompiles those headers once.
#   -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON  no precompiled headers
#   -DWP_UNITY=OFF                         the libraries marked with wp_unity() compile
#                                          every file on its own
#   -DWP_UNITY_TESTS=OFF                   the test suites and tools (the simulator,
#                                          wp-probe) compile every file on its own
# Every build compiles the same batches (a batch is a fixed run of a target's
# sources in their listed order), so a missing #include that a batch hides in
# CI hides in the demo's and a user's build too; only a build with the batches
# turned off would see it. Compiling every library file on its own cost three
# times the CPU of the batches (the precompiled header is loaded, and its pages
# faulted in, once per file). Names at file scope (anonymous namespaces,
# using-directives) must not clash between the files of one target.
option(WP_UNITY "Compile the libraries' sources in batches (unity build)" ON)
option(WP_UNITY_TESTS "Compile the test suites and test tools in batches" ON)
set(WP_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
set(WP_DEBUG_INFO "" CACHE STRING "Debug information: '' (as the build type says), 0, 1 or 2")
set(WP_LINKER "auto" CACHE STRING "Linker: auto (mold, else lld, else the compiler's), mold, lld or default")

if(NOT WP_DEBUG_INFO STREQUAL "")
  if(NOT WP_DEBUG_INFO MATCHES "^[012]$")
    message(FATAL_ERROR "WP_DEBUG_INFO must be '', 0, 1 or 2")
  endif()
  # After the build type's -g, so it wins.
  add_compile_options(-g${WP_DEBUG_INFO})
endif()

# ccache caches a compilation that uses a precompiled header only when told to
# ignore __TIME__ and the macros it cannot see through the header.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT DEFINED CACHE{CMAKE_CXX_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CCACHE_PROGRAM})
endif()

include(CheckLinkerFlag)
set(wp_linkers ${WP_LINKER})
if(WP_LINKER STREQUAL "auto")
  set(wp_linkers mold lld)
endif()
if(NOT WP_LINKER STREQUAL "default")
  foreach(linker ${wp_linkers})
    check_linker_flag(CXX -fuse-ld=${linker} WP_LINKER_${linker})
    if(WP_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    elseif(NOT WP_LINKER STREQUAL "auto")
      message(FATAL_ERROR "the compiler cannot link with ${linker}")
    endif()
  endforeach()
endif()

# wp_unity(<target>...): a library's sources compiled in batches with WP_UNITY;
# wp_unity_tests(<target>...): a suite's or a test tool's, with WP_UNITY_TESTS.
# Only for targets whose files keep their file-local names apart.
function(wp_unity_if enabled)
  set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ${enabled} UNITY_BUILD_BATCH_SIZE ${WP_UNITY_BATCH})
endfunction()
function(wp_unity)
  wp_unity_if(${WP_UNITY} ${ARGN})
endfunction()
function(wp_unity_tests)
  wp_unity_if(${WP_UNITY_TESTS} ${ARGN})
endfunction()
