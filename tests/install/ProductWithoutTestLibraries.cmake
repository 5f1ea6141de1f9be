# The product configures with tests, benches and fuzzers off while GoogleTest and Google
# Benchmark cannot be found, and its build then names neither.
# -DSOURCE=... -DWORK=... -DGENERATOR=... -DCXX=...
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DBUILD_TESTING=OFF -DVQ_BUILD_BENCH=OFF -DVQ_BUILD_FUZZ=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the product does not configure without the test libraries (${rc}):\n${out}\n${err}")
endif()
file(GLOB_RECURSE build_files ${WORK}/*.ninja ${WORK}/Makefile)
foreach(file ${build_files})
  file(STRINGS ${file} hits REGEX "gtest|gmock|benchmark::|libbenchmark")
  if(hits)
    message(FATAL_ERROR "${file} still names a test library: ${hits}")
  endif()
endforeach()
if(NOT build_files)
  message(FATAL_ERROR "the configure wrote no build files")
endif()
file(REMOVE_RECURSE ${WORK})
