# Applied to every target of ours; third-party headers come in as SYSTEM.
function(wp_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Woverloaded-virtual)
  if(WP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
