# Builds the reader's fuzz target with clang and runs it for a short while. Fails when the
# build fails, or when the fuzzer finds a crash, a sanitizer report, a broken check or an input
# that takes longer than a few seconds (a hang).
#
#   cmake -DSOURCE=<repo>/fuzz -DBUILD=<dir> -DCXX=clang++ -DSECONDS=20 -P run.cmake
#
# New inputs go to a corpus in BUILD; the seed corpus in the repository is only read.
foreach(var SOURCE BUILD CXX SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -DCMAKE_CXX_COMPILER=${CXX}
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the fuzz target failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the fuzz target failed")
endif()

file(REMOVE_RECURSE ${BUILD}/corpus)
file(MAKE_DIRECTORY ${BUILD}/corpus ${BUILD}/artifacts)
execute_process(
  COMMAND ${BUILD}/listread_fuzz -max_total_time=${SECONDS} -timeout=5 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${BUILD}/artifacts/ ${BUILD}/corpus
          ${SOURCE}/corpus
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed (${rc}); the input is in ${BUILD}/artifacts")
endif()
