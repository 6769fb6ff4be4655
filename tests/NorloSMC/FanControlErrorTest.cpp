/*
 * Checks that fan control errors are equal only when both case and payload match, and that their
 * text survives being thrown.
 */
#include <gtest/gtest.h>

#include "NorloSMC/FanControlError.h"

using namespace norlo;

TEST(FanControlErrorTest, ComparesCaseAndPayload) {
    EXPECT_EQ(FanControlError::smcRefused("F0Tg", 132), FanControlError::smcRefused("F0Tg", 132));
    EXPECT_FALSE(FanControlError::smcRefused("F0Tg", 132) == FanControlError::smcRefused("F0Tg", 130));
    EXPECT_FALSE(FanControlError::waking() == FanControlError::permissionDenied());
    EXPECT_TRUE(FanControlError::waking().isWaking());
    EXPECT_EQ(FanControlError::smcError("key F9Tg not found").message(), "key F9Tg not found");
    // Catching by the standard base class shows that what() gives the message without knowledge of
    // the concrete type.
    try {
        throw FanControlError::permissionDenied();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "permission denied");
    }
}
