# The sanitizer builds compile at -O1 (after the build type's flags, so it wins):
# the tests run several times faster than at -O0 and reports keep their lines.
if(WP_SANITIZE STREQUAL "address")
  add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(WP_SANITIZE STREQUAL "thread")
  add_compile_options(-O1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT WP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "WP_SANITIZE must be '', 'address' or 'thread'")
endif()
