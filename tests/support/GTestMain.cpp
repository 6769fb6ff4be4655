// Test entry point for the tests that need no Qt application object.
#include "support/SuiteExit.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return norlo::test::suiteExitCode(RUN_ALL_TESTS());
}
