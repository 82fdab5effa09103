# Helpers shared by every module's CMakeLists.

# tess_test(NAME SOURCES... [LIBS lib...] [COST SECONDS] [TIMEOUT SECONDS] [ISOLATED [PARTS PART=FILTER...]])
# A GoogleTest executable run by ctest under Wine.
#   COST    the seconds one of its tests takes, so that ctest starts the longest first on a fresh tree.
#   TIMEOUT the seconds each of its tests may take (default: the test preset's).
#
# ISOLATED runs it in a Wine session of its own (a copy of the prepared prefix, its own wineserver,
# Xvfb display and desktop: tools/wine-own.sh.in), so that it shares no registry, registered
# server, window title or temporary folder with the tests that ctest runs beside it. For a program
# that starts Tessarin.exe, the viewer or the broker, or that writes the registry or shows windows
# other programs could meet.
#   PARTS  splits the program into tests of their own that run side by side: NAME.PART runs the
#          cases of PART=FILTER (gtest patterns joined by ':'), and the one PART given without a
#          filter (NAME.other when none is) every case that no filter names. Cases that must not
#          run at the same time (sharing files of the build tree) go in one part.
function(tess_test name)
  cmake_parse_arguments(T "ISOLATED" "COST;TIMEOUT" "SOURCES;LIBS;PARTS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE gtest gtest_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_ISOLATED)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TESS_BIN=${CMAKE_BINARY_DIR}/bin")
    tess_test_timing(${name})
    return()
  endif()

  # The session's prefix and the program that keeps its desktop (tools/wine-own.sh.in).
  add_dependencies(${name} wine_template desktopkeeper)
  # Pairs of test name and gtest filter.
  set(runs)
  if(T_PARTS)
    set(named)
    set(rest other)
    foreach(part ${T_PARTS})
      string(FIND "${part}" "=" eq)
      if(eq EQUAL -1)
        set(rest ${part})
        continue()
      endif()
      string(SUBSTRING "${part}" 0 ${eq} part_name)
      math(EXPR eq "${eq} + 1")
      string(SUBSTRING "${part}" ${eq} -1 filter)
      list(APPEND runs ${name}.${part_name} ${filter})
      list(APPEND named ${filter})
    endforeach()
    list(JOIN named ":" named)
    list(APPEND runs ${name}.${rest} "*-${named}")
  else()
    list(APPEND runs ${name} "*")
  endif()

  while(runs)
    list(POP_FRONT runs test filter)
    add_test(NAME ${test} COMMAND ${CMAKE_BINARY_DIR}/wine-own.sh ${test} $<TARGET_FILE:${name}>
             --gtest_color=no --gtest_filter=${filter})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "TESS_BIN=${CMAKE_BINARY_DIR}/bin")
    tess_test_timing(${test})
  endwhile()
endfunction()

# The COST and TIMEOUT given to tess_test, on one of its tests.
macro(tess_test_timing test)
  if(T_COST)
    set_tests_properties(${test} PROPERTIES COST ${T_COST})
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${test} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endmacro()
