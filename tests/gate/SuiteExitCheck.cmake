# Runs the fixture's suites one process each, as ctest runs the test suites, and checks each exit code:
# every case skipped is a skip (77), a suite with a passed case a pass, and a failure stays a failure
# whatever else skipped.   cmake -DFIXTURE=<norlo_suite_exit_fixture> -P SuiteExitCheck.cmake
set(cases
    "EverySkipped.*=77"
    "SkippedBySetUp.*=77"
    "SomeSkipped.*=0"
    "SkippedAndFailed.*=1"
    "FailedThenSkipped.*=1"
    "EverySkipped.*:SomeSkipped.*=0")
set(wrong "")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${case}")
  set(filter "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  execute_process(COMMAND "${FIXTURE}" "--gtest_filter=${filter}" RESULT_VARIABLE got OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT got STREQUAL expected)
    string(APPEND wrong "--gtest_filter=${filter}: exit ${got}, expected ${expected}\n${out}\n")
  endif()
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
