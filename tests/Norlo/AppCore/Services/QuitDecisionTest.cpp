/*
 * Pins the rules for asking before quitting, row by row, and the sentences that go with them. The
 * flags are plain booleans, so their order is all that tells them apart.
 */
#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/QuitDecision.h"
#include "support/LanguageGuard.h"

using namespace norlo;

TEST(QuitDecisionTest, AsksOnlyWhenSomethingKeepsRunning) {
    // A boost from Auto (or before anything was applied) still holds every fan at maximum.
    EXPECT_TRUE(QuitDecision::commanding(false, false, true));
    EXPECT_TRUE(QuitDecision::commanding(true, true, true));
    // Without a boost, a true second flag cancels the first: (true, true) commands nothing, while
    // (true, false) below does.
    EXPECT_FALSE(QuitDecision::commanding(true, true, false));
    EXPECT_FALSE(QuitDecision::commanding(false, false, false));
    EXPECT_TRUE(QuitDecision::commanding(true, false, false));

    EXPECT_FALSE(QuitDecision::mustAsk(false, false, false));
    EXPECT_TRUE(QuitDecision::mustAsk(false, true, false));
    // Either of the first two flags is enough to ask, and a true third one overrides both.
    EXPECT_TRUE(QuitDecision::mustAsk(true, false, false));
    EXPECT_FALSE(QuitDecision::mustAsk(true, true, true)); // logout never asks
}

TEST(QuitDecisionTest, Texts) {
    test::LanguageGuard english("en");
    EXPECT_EQ(QuitDecision::explanation(false, true),
              "The fans keep the speeds Norlo is holding. Nothing else is left running.");
    // Looking for the text at position 0 only makes this a check of how the sentence begins.
    EXPECT_EQ(QuitDecision::explanation(true, false)
                  .rfind("The system is already in charge of the fans. The "
                         "privileged helper keeps running",
                         0),
              0u);
    EXPECT_EQ(QuitDecision::afterFailedRemoval(true),
              "Norlo is still running, and the fans are back on the system.");
    EXPECT_NE(QuitDecision::afterFailedRemoval(false), QuitDecision::afterFailedRemoval(true));
}
