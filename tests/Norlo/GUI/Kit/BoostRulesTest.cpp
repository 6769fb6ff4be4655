/*
 * Checks what BoostRules derives from a BoostState and how SpinUpArcMotion moves. The first test
 * runs each state through caption, spoken label and ring fraction together, so the three readings
 * of one state are pinned side by side. The second samples the arc at chosen times, since its trim
 * and angle depend on the time alone.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/BoostRules.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

BoostState lease(const char* label, bool held, bool waking, double remaining, double fraction) {
    BoostState s;
    s.leaseActive = true;
    // A null label leaves leaseLabel as it was constructed; building a std::string from null would
    // be undefined.
    if (label) {
        s.leaseLabel = std::string(label);
    }
    s.held = held;
    s.waking = waking;
    s.remaining = remaining;
    s.fraction = fraction;
    return s;
}

} // namespace

TEST(BoostRulesTest, CaptionRoundsUpWhileTheSpokenLabelCutsDown) {
    test::LanguageGuard english("en");
    struct Case {
        BoostState state;
        std::string caption;
        std::string spoken;
        double ring;
    };
    // With 59.9 s left the caption rounds up to 60 while the spoken label drops to 59. Waking
    // empties the ring even at fraction 1, and a NaN fraction also gives 0.
    const std::vector<Case> cases = {
        {BoostState{}, "Boost 60 s", "Boost every fan to maximum for 60 seconds", 1},
        {lease("Boost", false, false, 60, 1), "60 s", "60 seconds remaining, click to take back", 1},
        {lease("Boost", false, false, 59.9, 0.998), "60 s", "59 seconds remaining, click to take back",
         0.998},
        {lease("Boost", false, false, 0.2, 0.01), "1 s", "0 seconds remaining, click to take back", 0.01},
        {lease("Held speed", true, false, 0, 1), "Held speed",
         "Held speed until told otherwise, click to take back", 1},
        {lease("Boost", false, true, 60, 1), "Waking fans…", "Waking the fans, click to take back", 0},
        // An active lease without a label reads as idle.
        {lease(nullptr, false, false, 30, 0.5), "Boost 60 s", "Boost every fan to maximum for 60 seconds",
         0.5},
        {lease("Boost", false, false, NAN, NAN), "— s", "— seconds remaining, click to take back", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoostRules::caption(c.state), c.caption);
        EXPECT_EQ(BoostRules::spokenLabel(c.state), c.spoken);
        EXPECT_DOUBLE_EQ(BoostRules::ringFraction(c.state), c.ring);
    }
}

TEST(BoostRulesTest, SpinUpArcBreathesAndTurnsClockwise) {
    EXPECT_DOUBLE_EQ(SpinUpArcMotion::trim(0), 0.26);
    // The samples fit 0.26 + 0.10 · sin(2.2 · t): π/4.4 is the crest at 0.36, 3π/4.4 the trough at
    // 0.16.
    EXPECT_NEAR(SpinUpArcMotion::trim(M_PI / 4.4), 0.36, 1e-12);
    EXPECT_NEAR(SpinUpArcMotion::trim(3 * M_PI / 4.4), 0.16, 1e-12);
    EXPECT_DOUBLE_EQ(SpinUpArcMotion::angle(0), 0);
    EXPECT_NEAR(SpinUpArcMotion::angle(0.7), 180, 1e-9);
    // One turn takes 1.4 s, so a thousand turns drop out and 0.35 s leaves 90 degrees. Negative
    // time wraps to 270, not -90.
    EXPECT_NEAR(SpinUpArcMotion::angle(1.4 * 1000 + 0.35), 90, 1e-6);
    EXPECT_NEAR(SpinUpArcMotion::angle(-0.35), 270, 1e-9);
}
