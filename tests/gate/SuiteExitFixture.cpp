// Suites whose outcome is known, for SuiteExitCheck.cmake: run one at a time, each ends the process with
// the code ctest must read. Not a test of its own.
#include <gtest/gtest.h>

namespace {

TEST(EverySkipped, First) {
    GTEST_SKIP() << "nothing to run here";
}
TEST(EverySkipped, Second) {
    GTEST_SKIP() << "nothing to run here";
}

TEST(SomeSkipped, Runs) {
    EXPECT_EQ(1 + 1, 2);
}
TEST(SomeSkipped, Skips) {
    GTEST_SKIP() << "nothing to run here";
}

TEST(SkippedAndFailed, Skips) {
    GTEST_SKIP() << "nothing to run here";
}
TEST(SkippedAndFailed, Fails) {
    ADD_FAILURE() << "a failure a skip must not hide";
}

// A case that fails, then skips: it failed.
TEST(FailedThenSkipped, Case) {
    ADD_FAILURE() << "a failure before the skip";
    GTEST_SKIP() << "too late";
}

class SkippedBySetUp : public testing::Test {
protected:
    void SetUp() override { GTEST_SKIP() << "no device"; }
};
TEST_F(SkippedBySetUp, First) {}
TEST_F(SkippedBySetUp, Second) {}

} // namespace
