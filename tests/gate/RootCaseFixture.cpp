// Suites with root cases, built as if never run by root, for RootCaseCheck.cmake: run one at a time, each
// ends the process with the code ctest must read, with CI=true and without it. Not a test of its own.
#include "support/RootOnly.h"

#include <gtest/gtest.h>

namespace {

TEST(OnlyRootCases, First) {
    NORLO_REQUIRE_ROOT("the fixture's first root case");
    EXPECT_EQ(1 + 1, 2);
}
TEST(OnlyRootCases, Second) {
    NORLO_REQUIRE_ROOT("the fixture's second root case");
    EXPECT_EQ(1 + 1, 2);
}

TEST(RootAndPlainCases, Plain) {
    EXPECT_EQ(1 + 1, 2);
}
TEST(RootAndPlainCases, Root) {
    NORLO_REQUIRE_ROOT("a root case beside a plain one");
    EXPECT_EQ(1 + 1, 2);
}

// Set up only where root made it (the private namespace of the real-path tests).
class RootSetUp : public testing::Test {
protected:
    void SetUp() override { NORLO_ROOT_CASE_NEEDS(false, "runs only inside the private namespace"); }
};
TEST_F(RootSetUp, Case) {
    EXPECT_EQ(1 + 1, 2);
}

} // namespace
