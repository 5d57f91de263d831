# Address and undefined-behaviour sanitizers for the test build. Any report fails the run.
add_library(cc_sanitizers INTERFACE)
if(CC_SANITIZE)
  target_compile_options(cc_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(cc_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
