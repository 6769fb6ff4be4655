# Run by ctest (see TestSuites.cmake): lists the executable's tests once after each build and registers
# them, a test per suite, a test per case for the suites that need a fresh process for each.
if(NOT EXISTS "${NORLO_SUITES_EXECUTABLE}")
  # Not built: one test that fails, naming the executable, as gtest_discover_tests does.
  add_test("${NORLO_SUITES_EXECUTABLE}_NOT_BUILT" "${NORLO_SUITES_EXECUTABLE}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${NORLO_SUITES_LIST_FILE}" OR "${NORLO_SUITES_EXECUTABLE}" IS_NEWER_THAN "${NORLO_SUITES_LIST_FILE}"
   OR "${NORLO_SUITES_REGISTRATION}" IS_NEWER_THAN "${NORLO_SUITES_LIST_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${NORLO_SUITES_LIST_FILE}")
  execute_process(COMMAND "${NORLO_SUITES_EXECUTABLE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE status TIMEOUT 600)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${NORLO_SUITES_EXECUTABLE} failed (${status}):\n${listing}${listing_err}")
  endif()
  # The listing: "Suite." (parameterised: "Prefix/Suite.", typed: "Suite/0.  # TypeParam = ...") at the
  # start of a line, each case below it indented by two ("  Name", "  Name/0  # GetParam() = ...").
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # A test process whose every case skipped itself, none failed, exits 77 (tests/support/SuiteExit.h):
  # ctest shows that test as skipped. A suite with a passed case exits 0, so its passes still show; output
  # is not matched, since one skipped case's line would hide the others' failures.
  set(_norlo_skip "SKIP_RETURN_CODE 77")
  set(out "")
  set(suite "")
  set(suite_cases 0)
  macro(_norlo_close_suite)
    if(NOT suite STREQUAL "" AND suite_cases GREATER 0 AND NOT per_case)
      string(APPEND out "add_test([==[${suite}]==] [==[${NORLO_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
      string(APPEND out "set_tests_properties([==[${suite}]==] PROPERTIES ${_norlo_skip} ${NORLO_SUITES_PROPERTIES})\n")
    endif()
  endmacro()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^  ([^ ]+)$")
      set(name "${CMAKE_MATCH_1}")
      # Disabled cases do not run under a filter; a suite of nothing but those is not registered.
      if(name MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
        continue()
      endif()
      math(EXPR suite_cases "${suite_cases} + 1")
      if(per_case)
        set(test "${suite}.${name}")
        string(APPEND out "add_test([==[${test}]==] [==[${NORLO_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${test}]==])\n")
        string(APPEND out "set_tests_properties([==[${test}]==] PROPERTIES ${_norlo_skip} ${NORLO_SUITES_PROPERTIES})\n")
      endif()
    elseif(line MATCHES "^([^ ]+)\\.$")
      _norlo_close_suite()
      set(suite "${CMAKE_MATCH_1}")
      set(suite_cases 0)
      # (ctest reads this file under the old policies: no IN_LIST.)
      list(FIND NORLO_SUITES_PER_CASE "${suite}" at)
      if(at EQUAL -1)
        set(per_case FALSE)
      else()
        set(per_case TRUE)
      endif()
    endif()
  endforeach()
  _norlo_close_suite()
  file(WRITE "${NORLO_SUITES_LIST_FILE}" "${out}")
endif()
include("${NORLO_SUITES_LIST_FILE}")
