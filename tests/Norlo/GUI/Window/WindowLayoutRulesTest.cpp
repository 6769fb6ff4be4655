/*
 * Pins the window's layout rules and its switches to exact values. The first test runs widths on
 * either side of each threshold, with and without the user's own collapse, through
 * WindowLayout::forWidth; the second checks the fixed offsets, the control band and how the
 * switches read their text.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Window/WindowLayoutRules.h"

using namespace norlo;

TEST(WindowLayoutRulesTest, SidebarAndCompactThresholds) {
    struct Case {
        double width;
        bool userCollapsed;
        bool collapsed;
        bool canExpand;
        double sidebar;
        bool compact;
    };
    // Two limits meet here: the sidebar collapses below 980, and the window is compact when the
    // width less the sidebar is under 830. The second limit therefore falls at 1066 beside a 236
    // sidebar and at 906 beside a 76 one. NaN has to give the narrowest layout.
    const Case cases[] = {
        {1200, false, false, true, 236, false},
        {1066, false, false, true, 236, false}, // 1066 − 236 = 830 is not below 830
        {1065.9, false, false, true, 236, true},
        {980, false, false, true, 236, true},   // expanded exactly at 980
        {979.9, false, true, false, 76, false}, // forced, 903.9 of content is regular
        {979.9, true, true, false, 76, false},
        {980, true, true, true, 76, false}, // collapsed by the user: never compact at 980 or wider
        {1600, true, true, true, 76, false},
        {906, false, true, false, 76, false},
        {905.9, false, true, false, 76, true},
        {720, false, true, false, 76, true}, // the minimum size
        {NAN, false, true, false, 76, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " user " << c.userCollapsed);
        auto l = WindowLayout::forWidth(c.width, c.userCollapsed);
        EXPECT_EQ(l.sidebarCollapsed, c.collapsed);
        EXPECT_EQ(l.canExpand, c.canExpand);
        EXPECT_EQ(l.sidebarWidth, c.sidebar);
        EXPECT_EQ(l.compact, c.compact);
    }
}

TEST(WindowLayoutRulesTest, PaddingBannerBandAndSwitches) {
    EXPECT_EQ(WindowLayout::bannerOffset(false), 76);
    EXPECT_EQ(WindowLayout::bannerOffset(true), 112);
    EXPECT_EQ(WindowLayout::horizontalPadding(false), 22);
    EXPECT_EQ(WindowLayout::horizontalPadding(true), 14);

    EXPECT_FALSE(WindowLayout::showsControlBand(ControlAvailability::available));
    for (auto a : {ControlAvailability::needsHelper, ControlAvailability::helperSilent,
                   ControlAvailability::helperStale, ControlAvailability::refused}) {
        EXPECT_TRUE(WindowLayout::showsControlBand(a)) << int(a);
    }

    EXPECT_TRUE(WindowSwitches::demo("1"));
    // Only the exact text "1" turns the demo on, so even a trailing space leaves it off. Snapshot
    // mode asks only whether a value is there, so an empty one counts.
    for (const char* v : {"", "0", "true", "1 ", "yes"}) {
        EXPECT_FALSE(WindowSwitches::demo(v)) << v;
    }
    EXPECT_FALSE(WindowSwitches::demo(nullptr));
    EXPECT_TRUE(WindowSwitches::snapshotMode(""));
    EXPECT_TRUE(WindowSwitches::snapshotMode("/tmp/x"));
    EXPECT_FALSE(WindowSwitches::snapshotMode(nullptr));
}
