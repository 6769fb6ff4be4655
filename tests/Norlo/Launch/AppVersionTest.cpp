/*
 * Checks that a version gains a leading "v" and that an empty one reads "dev".
 */
#include <gtest/gtest.h>

#include "Norlo/Launch/AppVersion.h"

using norlo::AppVersion;

TEST(AppVersionTest, PrefixesTheVersionOrSaysDev) {
    EXPECT_EQ(AppVersion::shortVersion(), std::string("v") + NORLO_VERSION);
    EXPECT_EQ(AppVersion::shortFrom("2.1"), "v2.1");
    EXPECT_EQ(AppVersion::shortFrom(""), "dev");
}
