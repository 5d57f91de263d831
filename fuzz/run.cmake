# Builds a reader's fuzz target with clang and runs it for a short while. Fails when the
# build fails, or when the fuzzer finds a crash, a sanitizer report, a broken check or an input
# that takes longer than a few seconds (a hang).
#
#   cmake -DSOURCE=<repo>/fuzz -DBUILD=<dir> -DCXX=clang++ -DSECONDS=20 [-DTARGET=salread_fuzz
#         -DSEEDS=salcorpus] -P run.cmake
#
# TARGET is listread_fuzz by default, with the seed corpus SEEDS (a folder of SOURCE, corpus by
# default). New inputs go to a corpus in BUILD; the seed corpus in the repository is only read.
foreach(var SOURCE BUILD CXX SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake needs -D${var}=...")
  endif()
endforeach()

if(NOT DEFINED TARGET)
  set(TARGET listread_fuzz)
endif()
if(NOT DEFINED SEEDS)
  set(SEEDS corpus)
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -DCMAKE_CXX_COMPILER=${CXX}
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the fuzz target failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the fuzz target failed")
endif()

file(REMOVE_RECURSE ${BUILD}/corpus)
file(MAKE_DIRECTORY ${BUILD}/corpus ${BUILD}/artifacts)
execute_process(
  COMMAND ${BUILD}/${TARGET} -max_total_time=${SECONDS} -timeout=5 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${BUILD}/artifacts/ ${BUILD}/corpus
          ${SOURCE}/${SEEDS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed (${rc}); the input is in ${BUILD}/artifacts")
endif()
