#include <gtest/gtest.h>

#include "Norlo/GUI/Panel/MenuBarPresence.h"
#include "Norlo/GUI/Panel/MenuBarPresenceWatch.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

namespace {

WindowReading focused(bool fullscreen, QRect geometry) {
    WindowReading r;
    r.active = ActiveWindowFacts{42, fullscreen, geometry};
    return r;
}

} // namespace

TEST(MenuBarPresenceTest, OnlyAFullScreenWindowOnTheWatchedScreenHidesTheBar) {
    const QRect laptop(0, 0, 1512, 982);
    struct Case {
        const char* what;
        std::optional<WindowReading> reading;
        bool displayed;
    };
    const Case cases[] = {
        {"unreadable", std::nullopt, true},
        {"nothing focused", WindowReading{}, true},
        {"a normal window", focused(false, {100, 100, 800, 600}), true},
        {"full screen here", focused(true, laptop), false},
        {"full screen on the other screen", focused(true, {1512, 0, 2560, 1440}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarPresence::displayed(c.reading, laptop), c.displayed) << c.what;
    }
    EXPECT_TRUE(MenuBarPresence::pointerAtTopEdge(60, 0));
    EXPECT_FALSE(MenuBarPresence::pointerAtTopEdge(61, 0));
    EXPECT_TRUE(MenuBarPresence::pointerAtTopEdge(1030, 1000)); // a screen below the first
}

TEST(MenuBarPresenceTest, ReadsAreAtMostOnePer50msWithOneTrailingRead) {
    MenuBarPresence p;
    // A burst at t = 10.00, 10.01, 10.02, 10.03: one read now, one trailing read, nothing else queued.
    auto first = p.requestRead(10.00);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 0);
    p.didRead(10.00);
    auto second = p.requestRead(10.01);
    ASSERT_TRUE(second);
    EXPECT_NEAR(*second, 0.04, 1e-9);
    EXPECT_FALSE(p.requestRead(10.02));
    EXPECT_FALSE(p.requestRead(10.03));
    p.trailingReadRan();
    p.didRead(10.05);
    // The trailing read counts for the rate: a request right after it waits again.
    auto third = p.requestRead(10.06);
    ASSERT_TRUE(third);
    EXPECT_NEAR(*third, 0.04, 1e-9);
    p.trailingReadRan();
    auto later = p.requestRead(10.2);
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, 0);
}

TEST(MenuBarPresenceTest, DesktopChangesReadFastForTwoSecondsAndExtendTheWindow) {
    MenuBarPresence p;
    EXPECT_TRUE(p.beginTransition(100)); // starts the fast tick
    EXPECT_FALSE(p.transitionTickShouldStop(101.5));
    EXPECT_FALSE(p.beginTransition(101.5)); // a second change extends, no second tick
    EXPECT_FALSE(p.transitionTickShouldStop(103.4));
    EXPECT_TRUE(p.transitionTickShouldStop(103.55));
    EXPECT_FALSE(p.inTransition());
    EXPECT_TRUE(p.beginTransition(200)); // a later change starts it again
}

TEST(MenuBarPresenceTest, PointerReadsOnlyWhenReachingOrLeavingTheTopStrip) {
    MenuBarPresence p;
    EXPECT_FALSE(p.pointerMoved(false)); // moving about below the strip
    EXPECT_TRUE(p.pointerMoved(true));   // reaching it
    EXPECT_TRUE(p.pointerMoved(true));   // moving inside it
    EXPECT_TRUE(p.pointerMoved(false));  // leaving it
    EXPECT_FALSE(p.pointerMoved(false));
}

TEST(MenuBarPresenceTest, FlipsAreReportedOnceEach) {
    MenuBarPresence p;
    EXPECT_TRUE(p.isDisplayed());
    EXPECT_FALSE(p.store(true));
    EXPECT_TRUE(p.store(false));
    EXPECT_FALSE(p.store(false));
    EXPECT_TRUE(p.store(true));
}

TEST(MenuBarPresenceTest, WatchCallsBackOnlyOnFlipsOfItsWindowReadings) {
    test::ManualClock clock;
    std::optional<WindowReading> reading = WindowReading{};
    int changes = 0;
    MenuBarPresenceWatch::Ports ports;
    ports.readWindows = [&] { return reading; };
    ports.watchedScreen = [] { return QRect(0, 0, 1512, 982); };
    ports.clock = &clock;
    MenuBarPresenceWatch watch(ports, [&] { ++changes; });
    EXPECT_TRUE(watch.isMenuBarDisplayed());

    reading = focused(true, {0, 0, 1512, 982});
    clock.advance(0.1);
    watch.read();
    EXPECT_FALSE(watch.isMenuBarDisplayed());
    EXPECT_EQ(changes, 1);
    clock.advance(0.1);
    watch.read(); // same answer: no call
    EXPECT_EQ(changes, 1);
    reading = std::nullopt; // unreadable never hides the bar
    clock.advance(0.1);
    watch.read();
    EXPECT_TRUE(watch.isMenuBarDisplayed());
    EXPECT_EQ(changes, 2);
    // Within 50 ms of the last read the answer waits for the trailing read.
    reading = focused(true, {0, 0, 1512, 982});
    clock.advance(0.01);
    watch.read();
    EXPECT_TRUE(watch.isMenuBarDisplayed());
    EXPECT_FALSE(watch.isActive()); // asleep until a band could show
}
