# cmake -P BuildWithoutTests.cmake: configures SOURCE_DIR in BINARY_DIR with the tests off and the
# benchmarks on, then builds the benchmarks and the program. Any failure fails the script. First,
# no source of the benches or of the harness they share with the tests may include a file of
# tests/: a header-only fixture builds either way today and breaks the day it gains a source.
foreach(var SOURCE_DIR BINARY_DIR GENERATOR CXX_COMPILER BUILD_TYPE SANITIZE WERROR JOBS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h
                          ${SOURCE_DIR}/harness/*.cpp ${SOURCE_DIR}/harness/*.h)
set(offenders "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]tests/")
  foreach(line ${includes})
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    string(APPEND offenders "\n  ${relative}: ${line}")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "The benches must build without the tests' tree, yet these include it:${offenders}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCALIVO_SANITIZE=${SANITIZE}
    -DCALIVO_WERROR=${WERROR}
    -DCALIVO_TESTS=OFF
    -DCALIVO_BENCH=ON
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${JOBS} --target benches calivo
  COMMAND_ERROR_IS_FATAL ANY)
