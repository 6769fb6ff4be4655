/*
 * Checks two small models directly, without a window or an event loop. The airflow clock takes the
 * time as an argument, so the tests feed it chosen times and compare the offsets it has added up
 * so far. The presence model is checked by counting the signals it sends.
 */
#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/AppCore/Model/WindowPresence.h"

#include <cmath>

#include <gtest/gtest.h>

namespace norlo {

TEST(AirflowClock, AdvancesInSixtiethsOfASecondAndAtMostFourStepsAtOnce) {
    AirflowClock clock;
    // The first sample has no earlier time to measure from, so it records 1000 and moves nothing.
    EXPECT_EQ(clock.sample(1000, 6000, 3000, 6000, true, true), AirflowFrame{});
    ASSERT_TRUE(clock.lastTime());
    EXPECT_EQ(*clock.lastTime(), 1000);

    auto frame = clock.sample(1000 + 1.0 / 60.0, 6000, 3000, 6000, true, true);
    // One step at 6000 of 6000 moves 6.4; the right fan, at 3000 of 6000, moves half of that.
    EXPECT_NEAR(frame.left, -6.4, 1e-6);
    EXPECT_NEAR(frame.right, -3.2, 1e-6);
    EXPECT_NEAR(frame.flow, -2.4, 1e-6);

    AirflowClock paused;
    paused.sample(0, 6000, 6000, 6000, true, true);
    frame = paused.sample(1, 6000, 6000, 6000, true, true); // a second later: four steps, not sixty
    // Four steps of 6.4 make 25.6.
    EXPECT_NEAR(frame.left, -25.6, 1e-9);

    // Going back in time moves nothing but takes the earlier time.
    frame = paused.sample(0.5, 6000, 6000, 6000, true, true);
    EXPECT_NEAR(frame.left, -25.6, 1e-9);
    EXPECT_EQ(*paused.lastTime(), 0.5);
}

TEST(AirflowClock, WithoutFansOnlyTheFlowMovesAndAStoppedClockOnlyKeepsTime) {
    AirflowClock clock;
    clock.sample(0, 0, 0, 6000, false, true);
    auto frame = clock.sample(1.0 / 60.0, 0, 0, 6000, false, true);
    EXPECT_NEAR(frame.flow, -1.1, 1e-6);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.right, 0);

    // The last argument stops the clock: the offsets hold even at full speed, while the time still
    // moves on.
    frame = clock.sample(0.5, 6000, 6000, 6000, true, false);
    EXPECT_NEAR(frame.flow, -1.1, 1e-6);
    EXPECT_EQ(*clock.lastTime(), 0.5);

    // A full scale below 1 divides by 1: a speed counts in full. Negative speeds count as 0.
    AirflowClock raw;
    raw.sample(0, 0.5, -100, 0, true, true);
    frame = raw.sample(1.0 / 60.0, 0.5, -100, 0, true, true);
    // 0.5 divided by 1 is half speed, so 3.2.
    EXPECT_NEAR(frame.left, -3.2, 1e-6);
    EXPECT_EQ(frame.right, 0);
    // A NaN that got into the running sums would stay in every later frame.
    EXPECT_FALSE(std::isnan(raw.sample(NAN, 1, 1, 1, true, true).left));
}

TEST(WindowPresence, PublishesOnlyChanges) {
    WindowPresence presence;
    int published = 0;
    QObject::connect(&presence, &WindowPresence::onScreenChanged, [&] { ++published; });
    EXPECT_FALSE(presence.onScreen().has_value());
    presence.report(true);
    presence.report(true);
    EXPECT_EQ(published, 1);
    // No value is a state of its own, so true, nothing, false makes two changes.
    presence.report(std::nullopt);
    EXPECT_EQ(published, 2);
    presence.report(false);
    EXPECT_EQ(published, 3);
    EXPECT_EQ(presence.onScreen(), std::optional<bool>(false));
}

} // namespace norlo
