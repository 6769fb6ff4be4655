/*
 * Tests how screens are described and looked up, mostly on fake screens with fixed geometry. One
 * laptop has a camera housing and one external display has none. Lookups go through a list whose
 * order matters, and yield nothing when no screen matches. The last test reads real Qt screens, so
 * it needs a running Qt platform.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/ScreenInfo.h"

using namespace norlo;

namespace {

TEST(ScreenInfoTest, FakeNotchedScreenCarriesTheHousingFacts) {
    ScreenDescription laptop = FakeScreenInfo::notchedLaptop();
    EXPECT_TRUE(laptop.hasNotch());
    ASSERT_TRUE(laptop.notchWidth());
    EXPECT_DOUBLE_EQ(*laptop.notchWidth(), 200);
    // The safe area starts 32 below the top edge and is 950 high, so it ends at 982.
    EXPECT_EQ(laptop.safeFrame(), QRectF(0, 32, 1512, 950));
    EXPECT_TRUE(laptop.frame.contains(laptop.visibleFrame));

    // Without both auxiliary areas the width is unknown; without a housing there is none.
    ScreenDescription partial = laptop;
    partial.auxiliaryTopRightArea.reset();
    EXPECT_FALSE(partial.notchWidth());
    EXPECT_FALSE(FakeScreenInfo::externalDisplay().notchWidth());
    EXPECT_FALSE(FakeScreenInfo::externalDisplay().hasNotch());
}

TEST(ScreenInfoTest, LookupsWalkTheScreensInOrder) {
    FakeScreenInfo screens({FakeScreenInfo::externalDisplay(0), FakeScreenInfo::notchedLaptop()});
    // Replaces the list given above. The external display now starts at x = 1512, the laptop's
    // right edge, so x = 100 hits the laptop and x = 2000 the display.
    screens.setScreens({FakeScreenInfo::externalDisplay(1512), FakeScreenInfo::notchedLaptop()});

    EXPECT_EQ(screens.primary()->displayID, 2u);
    EXPECT_EQ(screens.notchScreen()->displayID, 1u);
    EXPECT_EQ(screens.screenAt({100, 100})->displayID, 1u);
    EXPECT_EQ(screens.screenAt({2000, 100})->displayID, 2u);
    EXPECT_FALSE(screens.screenAt({-10, -10}));
    EXPECT_EQ(screens.screenWith(1)->name, FakeScreenInfo::notchedLaptop().name);
    EXPECT_FALSE(screens.screenWith(std::nullopt));
    EXPECT_FALSE(screens.screenWith(7));

    FakeScreenInfo none(std::vector<ScreenDescription>{});
    EXPECT_FALSE(none.primary());
    EXPECT_FALSE(none.notchScreen());
}

TEST(ScreenInfoTest, QtScreensHaveNoHousing) {
    QtScreenInfo screens;
    std::vector<ScreenDescription> all = screens.screens();
    // Must stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(all.empty()) << "the offscreen platform has one screen";
    EXPECT_EQ(screens.primary(), all.front());
    for (const ScreenDescription& screen : all) {
        EXPECT_FALSE(screen.hasNotch());
        EXPECT_TRUE(screen.displayID.has_value());
        EXPECT_FALSE(screen.frame.isEmpty());
    }
}

} // namespace
