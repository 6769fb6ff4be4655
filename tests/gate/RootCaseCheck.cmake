# Runs the root-case fixture's suites as a process each, as ctest runs the test suites, with and without
# CI=true, and checks each exit code: a developer's run without root skips the root cases (77 when every
# case skipped, 0 beside a passed one); under CI a root case that could not run fails the suite. Then the
# real-path namespace script, run without root: it skips (77), and fails under CI.
#   cmake -DFIXTURE=<norlo_root_case_fixture> -DNAMESPACE_SCRIPT=<run-in-namespace.sh> -P RootCaseCheck.cmake
set(cases
    "OnlyRootCases.*=77=1"
    "RootAndPlainCases.*=0=1"
    "RootSetUp.*=77=1")
set(wrong "")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^(.*)=([0-9]+)=([0-9]+)$" _ "${case}")
  set(filter "${CMAKE_MATCH_1}")
  set(developer "${CMAKE_MATCH_2}")
  set(ci "${CMAKE_MATCH_3}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CI "${FIXTURE}" "--gtest_filter=${filter}"
                  RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT got STREQUAL developer)
    string(APPEND wrong "--gtest_filter=${filter} without CI: exit ${got}, expected ${developer}\n${out}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env CI=true "${FIXTURE}" "--gtest_filter=${filter}"
                  RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT got STREQUAL ci)
    string(APPEND wrong "--gtest_filter=${filter} with CI=true: exit ${got}, expected ${ci}\n${out}\n")
  endif()
endforeach()

# The namespace script as a user who is not root: a copy in a folder of its own that anyone may read (the
# checkout may lie under a home folder only its owner can enter).
string(RANDOM LENGTH 12 suffix)
set(SCRATCH "/tmp/norlo-root-gate-${suffix}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${NAMESPACE_SCRIPT}" DESTINATION "${SCRATCH}" FILE_PERMISSIONS OWNER_READ OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${SCRATCH}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
get_filename_component(script_name "${NAMESPACE_SCRIPT}" NAME)
set(script "${SCRATCH}/${script_name}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
if(uid STREQUAL "0")
  set(as_user setpriv --reuid=65534 --regid=65534 --clear-groups)
endif()
foreach(pair "--unset=CI=77" "CI=true=1")
  string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${pair}")
  set(setting "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${setting} ${as_user} bash "${script}" --norlo /nonexistent
                          --emu /nonexistent -- true
                  WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT got STREQUAL expected)
    string(APPEND wrong "${script_name} without root, ${setting}: exit ${got}, expected ${expected}\n${out}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
