#include <gtest/gtest.h>

#include "Norlo/GUI/Panel/PanelFrames.h"

using namespace norlo;

namespace {

ScreenDescription plainScreen(QRectF frame = {0, 0, 1600, 1000}, double barHeight = 30) {
    ScreenDescription s;
    s.displayID = 7;
    s.frame = frame;
    s.visibleFrame = frame.adjusted(0, barHeight, 0, 0);
    return s;
}

} // namespace

TEST(PanelFramesTest, PlacementFollowsNotchBandAndAnchor) {
    struct Case {
        bool notch, band, icon;
        PanelFrames::Placement expected;
    };
    const Case cases[] = {
        {true, true, false, PanelFrames::Placement::notchCard},
        {true, true, true, PanelFrames::Placement::notchCard}, // the band wins over the anchor
        {true, false, true, PanelFrames::Placement::underIcon},
        {true, false, false, PanelFrames::Placement::underNotch},
        {false, true, false, PanelFrames::Placement::underIcon}, // no notch: always under the icon
        {false, false, false, PanelFrames::Placement::underIcon},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelFrames::placement(c.notch, c.band, c.icon), c.expected) << c.notch << c.band << c.icon;
    }
}

TEST(PanelFramesTest, FramesOfTheFourPlacementsOnTheNotchedLaptop) {
    const ScreenDescription laptop = FakeScreenInfo::notchedLaptop();
    const QRectF f = laptop.frame;
    const QRectF vf = laptop.visibleFrame;
    const double mid = f.center().x();

    EXPECT_EQ(PanelFrames::openFrame(PanelFrames::Placement::notchCard, laptop, 300),
              QRectF(mid - 250, f.top(), 500, 640));
    EXPECT_EQ(PanelFrames::openFrame(PanelFrames::Placement::underNotch, laptop, 300),
              QRectF(mid - 212, vf.top(), 424, 640));
    EXPECT_EQ(PanelFrames::openFrame(PanelFrames::Placement::underIcon, laptop, 900),
              QRectF(900 - 212, vf.top(), 424, 640));
    // The band: the view's fitting size centred on the notch, hugging the top edge.
    EXPECT_EQ(PanelFrames::bandFrame(laptop, QSizeF(380, 32)), QRectF(mid - 190, f.top(), 380, 32));
}

TEST(PanelFramesTest, UnderTheIconIsClampedToTheVisibleFrame) {
    const ScreenDescription s = plainScreen({100, 50, 1600, 1000});
    struct Case {
        std::optional<double> iconMidX;
        double expectedX;
    };
    const Case cases[] = {
        {800, 800 - 212},   // centred on the icon
        {1690, 1700 - 424}, // held inside the right edge
        {130, 100},         // held inside the left edge
        {1.0, 900 - 212},   // an icon at x <= 1 counts as unknown: the screen's middle
        {std::nullopt, 900 - 212},
    };
    for (const Case& c : cases) {
        const QRectF r = PanelFrames::underIcon(s, c.iconMidX);
        EXPECT_DOUBLE_EQ(r.x(), c.expectedX) << c.iconMidX.value_or(-1);
        EXPECT_DOUBLE_EQ(r.y(), 80); // the visible frame's top, just under the bar
        EXPECT_EQ(r.size(), QSizeF(424, 640));
    }
    // A screen narrower than the panel: the right edge wins.
    const ScreenDescription narrow = plainScreen({0, 0, 400, 700});
    EXPECT_DOUBLE_EQ(PanelFrames::underIcon(narrow, 200).x(), 400 - 424);
}

TEST(PanelFramesTest, NotchMeasurementsForTheView) {
    ScreenDescription builtIn = FakeScreenInfo::notchedLaptop();
    builtIn.frame = QRectF(0, 0, 1512, 982);
    builtIn.auxiliaryTopLeftArea = QRectF(0, 0, 662, 32);
    builtIn.auxiliaryTopRightArea = QRectF(850, 0, 662, 32);
    EXPECT_EQ(PanelFrames::notchWidth(builtIn), 188);

    ScreenDescription noAreas = builtIn;
    noAreas.auxiliaryTopLeftArea.reset();
    EXPECT_EQ(PanelFrames::notchWidth(noAreas), 200);
    EXPECT_EQ(PanelFrames::notchWidth(plainScreen()), std::nullopt);

    using M = PanelFrames::NotchMetrics;
    EXPECT_EQ(PanelFrames::metrics(std::nullopt, true), (M{32, 0, false}));
    EXPECT_EQ(PanelFrames::metrics(plainScreen(), true), (M{28, 0, false})); // no wrap without a notch
    EXPECT_EQ(PanelFrames::metrics(builtIn, true), (M{builtIn.safeAreaTop, 188, true}));
    EXPECT_EQ(PanelFrames::metrics(builtIn, false), (M{builtIn.safeAreaTop, 188, false}));
}

// Without a compositor the window is the card alone, where the card sits in the transparent frame.
TEST(PanelFramesTest, WithoutACompositorTheWindowIsTheCard) {
    struct Case {
        QRectF dropdown;
        QSizeF card;
        QRectF expected;
    };
    const Case cases[] = {
        {{588, 30, 424, 640}, {352, 356}, {624, 34, 352, 356}}, // the card of the fans tab
        {{588, 30, 424, 640}, {352, 358}, {624, 34, 352, 358}}, // a taller tab: the window follows
        {{-424, 0, 424, 640}, {352, 300}, {-388, 4, 352, 300}}, // a screen left of the primary one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelFrames::cardFrame(c.dropdown, c.card), c.expected) << c.dropdown.x();
        EXPECT_TRUE(c.dropdown.contains(PanelFrames::cardFrame(c.dropdown, c.card)));
    }
}

// Where Norlo cannot place its windows, the compositor places the panel, a child of the main window, over
// the window's middle; the frame Qt is told is that place, in the window's own coordinates.
TEST(PanelFramesTest, OverTheWindowItHangsFrom) {
    const QSizeF dropdown = PanelFrames::dropdownSize;
    struct Case {
        const char* what;
        QRectF window;
        QRectF expected;
    };
    const Case cases[] = {
        {"the window at open", {200, 90, 1200, 820}, {800 - 212, 500 - 320, 424, 640}},
        {"where the compositor keeps it: at the origin", {0, 0, 1200, 820}, {600 - 212, 410 - 320, 424, 640}},
        {"at its smallest", {10, 10, 720, 620}, {370 - 212, 320 - 320, 424, 640}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelFrames::overWindow(c.window, dropdown), c.expected) << c.what;
    }
}
