# Helpers shared by every module's CMakeLists.

# tess_test(NAME SOURCES... [LIBS lib...]) : a GoogleTest executable run by ctest under Wine.
function(tess_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE gtest gtest_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TESS_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()
