#pragma once
// Cases that need root. Without it they skip in a developer's run. CI runs the tests as root and sets
// CI=true: there a root case that cannot run fails, since a skipped privileged case would pass unseen.
// tests/gate checks both outcomes, and that no test skips on the user id by any other way.

#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

namespace norlo::test {

// Whether every root case must run: CI sets CI=true and runs as root.
inline bool rootCasesMustRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

inline bool runningAsRoot() {
#ifdef NORLO_TEST_NEVER_ROOT
    return false; // the gate's fixture: how a run without root ends, whoever runs it
#else
    return ::geteuid() == 0;
#endif
}

} // namespace norlo::test

// In a test body or SetUp(): unless `ready`, the case skips, or fails under CI. For a case that needs root
// or what only root can set up; `why` (a text) says what it needs.
#define NORLO_ROOT_CASE_NEEDS(ready, why)                                                                    \
    if (!(ready)) {                                                                                          \
        if (::norlo::test::rootCasesMustRun()) {                                                             \
            FAIL() << "CI runs every root case, and this one could not run: " << (why);                      \
        }                                                                                                    \
        GTEST_SKIP() << (why);                                                                               \
    }

#define NORLO_REQUIRE_ROOT(why)                                                                              \
    NORLO_ROOT_CASE_NEEDS(::norlo::test::runningAsRoot(), std::string("needs root: ") + (why))
