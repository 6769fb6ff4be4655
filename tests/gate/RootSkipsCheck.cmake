# Every test that skips for want of root goes through support/RootOnly.h, which fails the case under CI
# instead: a skip written by hand on the user id would pass unseen there. Lists each file that has one.
#   cmake -DTESTS=<tests folder> -P RootSkipsCheck.cmake
file(GLOB_RECURSE sources "${TESTS}/*.cpp" "${TESTS}/*.h")
set(wrong "")
foreach(source IN LISTS sources)
  if(source MATCHES "/support/RootOnly\\.h$")
    continue()
  endif()
  file(READ "${source}" text)
  # A user-id test, then a skip before the statement ends: `if (::geteuid() != 0) { GTEST_SKIP() ...`.
  if(text MATCHES "(geteuid|getuid|runningAsRoot)[ \t]*\\(\\)[^;]*GTEST_SKIP")
    string(APPEND wrong "${source}: skips on the user id; use NORLO_REQUIRE_ROOT (support/RootOnly.h)\n")
  endif()
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
