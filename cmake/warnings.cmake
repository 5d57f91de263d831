# Compiler warnings shared by the library, the programs and the tests.
add_library(cc_warnings INTERFACE)
target_compile_options(cc_warnings INTERFACE
  -Wall                 # the usual set
  -Wextra               # unused parameters, signed/unsigned comparisons and more
  -Wpedantic            # no compiler extensions
  -Wshadow              # a local hiding a member such as `time` or `step` is a bug magnet
  -Wconversion          # silent narrowing between double, int32 and size types
  -Wsign-conversion     # the same for signed/unsigned
  -Wdouble-promotion    # a float slipping into the arithmetic would break exactness
  -Wfloat-conversion    # double narrowed to float or int without a cast
  -Wold-style-cast      # casts are few and should be visible
  -Wnon-virtual-dtor
  -Wcast-align
  -Wnull-dereference
  -Wformat=2
)
if(CC_WERROR)
  target_compile_options(cc_warnings INTERFACE -Werror)
endif()
