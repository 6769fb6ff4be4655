#pragma once
// How a test process ends. ctest runs a whole suite in one process (cmake/TestSuites.cmake) and tells a
// skipped test from a passed one only by the exit code, so a run whose every case skipped itself (no root,
// no GL display) ends with kAllSkippedExitCode, which the suites' tests declare as their skip code. A run
// with any passed case ends as gtest says, so its passes still count; any failure ends non-zero.
#include <gtest/gtest.h>

namespace norlo::test {

inline constexpr int kAllSkippedExitCode = 77;

// runResult: what RUN_ALL_TESTS() returned.
inline int suiteExitCode(int runResult) {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const bool allSkipped =
        unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count();
    return runResult == 0 && allSkipped ? kAllSkippedExitCode : runResult;
}

} // namespace norlo::test
