/*
 * Checks that the reported short version equals NORLO_VERSION.
 */
#include <gtest/gtest.h>

#include "Norlo/AppCore/AppVersion.h"

TEST(AppVersionTest, IsTheProjectVersion) { EXPECT_EQ(norlo::AppVersion::shortVersion(), NORLO_VERSION); }
