# Registers a GoogleTest executable's tests with ctest, one ctest test per suite: `Suite` runs
# `--gtest_filter=Suite.*` in one process. A test process's start (the loader, Qt and its fonts, the
# sanitizers' set-up and leak check) costs more than most tests' own work, and a suite's cases share it.
# A failing case is still named: ctest shows the suite's log with gtest's "[  FAILED  ] Suite.Case".
#
#   norlo_add_test_suites(target [PER_CASE suite...] [PROPERTIES name value...])
#
# PER_CASE names suites whose cases each need a fresh process; they are registered one ctest test per case
# (`Suite.Case`), as gtest_discover_tests would. PROPERTIES are set on every test registered.
#
# The suites are listed when ctest runs (as gtest_discover_tests' PRE_TEST mode does), from the executable
# itself, and the list is kept until the executable or its registration changes: the build never starts a
# test binary.
set(_norlo_test_suites_script ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(norlo_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PER_CASE;PROPERTIES")
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_suites_include.cmake")
  set(list_file "${base}_suites.cmake")
  # Properties as `set_tests_properties` arguments, each bracket-quoted so lists survive.
  set(props "")
  foreach(p IN LISTS arg_PROPERTIES)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(NORLO_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(NORLO_SUITES_REGISTRATION [==[${include_file}]==])
set(NORLO_SUITES_LIST_FILE [==[${list_file}]==])
set(NORLO_SUITES_PER_CASE [==[${arg_PER_CASE}]==])
set(NORLO_SUITES_PROPERTIES [===[${props}]===])
include([==[${_norlo_test_suites_script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
