# The sanitizer builds compile the code under test at -O1 (after the build
# type's flags, so it wins): the tests run several times faster than at -O0 and
# reports keep their lines. The suites' own code is set to -O0 in
# tests/CMakeLists.txt: it compiles in less than half the time and does little
# work of its own.
#
# WP_TEST_TIME_SCALE: how many times longer the tests' limits are in this build
# (tests/support/TimeScale.h). The instrumented code runs slower, and the more
# so on a loaded machine: a TLS connection to the simulator took 0.45 s under
# ThreadSanitizer there against 0.06 s in the normal build. The factors leave
# room above what was measured.
set(WP_TEST_TIME_SCALE 1)
if(WP_SANITIZE STREQUAL "address")
  add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(WP_TEST_TIME_SCALE 3)
elseif(WP_SANITIZE STREQUAL "thread")
  add_compile_options(-O1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(WP_TEST_TIME_SCALE 10)
elseif(NOT WP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "WP_SANITIZE must be '', 'address' or 'thread'")
endif()
# GCC's flow analysis at -O1 with the sanitizers' instrumentation reports
# "may be used uninitialized" inside Qt's slot thunks where nothing is; the
# normal build keeps the warning, and the sanitizers find real uses at run time.
if(NOT WP_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
