// A window nobody can see draws nothing: the wind lines, the turning fan glyphs, the rolling figures and
// the model's display frame stop while the window is hidden, minimised, unexposed or off every screen, as
// Qt reports it, and go on at once when it is seen again.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Norlo/GUI/Identity/LiveImpeller.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/ShowsDisplayValues.h"
#include "Norlo/GUI/Kit/WindowSight.h"
#include "support/ShownWindow.h"
#include "support/WaysOutOfSight.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {
namespace {

// A guard against a hang, not a timing check.
constexpr int sightBoundMs = 20000;

// A window with one of each thing that moves, all moving while the window is seen.
struct MovingWindow {
    ReduceMotionOverride motion{false};
    test::ModelHarness h;
    std::unique_ptr<SheetModel> model = h.make();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* lines = new QWidget(window.get());
    FrameTimeline* timeline = new FrameTimeline(lines);
    LiveImpeller* impeller = new LiveImpeller(window.get());
    QWidget* view = new QWidget(window.get());
    ShowsDisplayValues* watch = new ShowsDisplayValues(view, *model);
    RollingFigures* figures = new RollingFigures(view);

    struct Moving {
        const char* what;
        std::function<bool()> running;
    };
    std::vector<Moving> all() const {
        return {
            {"wind lines", [this] { return timeline->isActive(); }},
            {"fan glyph", [this] { return impeller->isAnimating(); }},
            {"display frame", [this] { return watch->registered() && model->frameRunning(); }},
        };
    }
    bool allRunning() const {
        const auto moving = all();
        return std::all_of(moving.begin(), moving.end(), [](const Moving& m) { return m.running(); });
    }
    bool noneRunning() const {
        const auto moving = all();
        return std::none_of(moving.begin(), moving.end(), [](const Moving& m) { return m.running(); });
    }

    MovingWindow() {
        model->start();
        // A held lease gives the frame work for as long as a view shows the values (a display at rest has
        // none).
        model->armLease(LeaseKind::preset, std::nullopt);
        window->resize(240, 120);
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(lines);
        column->addWidget(impeller);
        column->addWidget(view);
        impeller->setSpeed(3000, 6000);
        timeline->setRunning(true);
    }
    // A figure's change rolls only where someone can see it.
    bool rolls(const QString& text) {
        figures->setText(0, "1,000", false);
        figures->setText(0, text);
        const bool ticking = figures->isTicking();
        figures->clear();
        return ticking;
    }
};

TEST(WindowSightTest, OneSightPerWindow) {
    QWidget window;
    auto* a = new QWidget(&window);
    auto* b = new QWidget(&window);
    ASSERT_TRUE(test::showPainted(window));
    EXPECT_FALSE(WindowSight::isCovered(a)) << "no sight follows it yet";
    WindowSight* sight = WindowSight::of(a);
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(WindowSight::of(b), sight);
    EXPECT_EQ(WindowSight::of(&window), sight);
    EXPECT_FALSE(sight->covered());
    EXPECT_TRUE(isSeen(a));
    QWidget other;
    EXPECT_NE(WindowSight::of(&other), sight);
}

// Each way Qt reports a window out of sight on every platform stops all that moves in it, and the way back
// starts it again at once.
TEST(WindowSightTest, WhatMovesStopsWhileTheWindowIsOutOfSightAndGoesOnAtOnce) {
    const auto ways = test::waysOutOfSight();
    for (const test::WayOutOfSight& way : ways) {
        SCOPED_TRACE(way.what);
        MovingWindow m;
        ASSERT_TRUE(test::showPainted(*m.window));
        for (const auto& moving : m.all()) {
            EXPECT_TRUE(moving.running()) << moving.what << " moves in a window that can be seen";
        }
        way.away(*m.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !isSeen(m.view); }, sightBoundMs));
        test::deliverPending();
        for (const auto& moving : m.all()) {
            EXPECT_FALSE(moving.running()) << moving.what << " stops";
        }
        EXPECT_FALSE(m.rolls("1,200")) << "a figure takes its new text at once: nobody looks";

        way.back(*m.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.allRunning(); }, sightBoundMs)) << "everything goes on";
        EXPECT_TRUE(m.rolls("1,300"));
    }
}

// Minimised and restored many times over, as a person does through a window manager, the window's moving
// parts never stay frozen.
TEST(WindowSightTest, MinimisedAndRestoredAgainAndAgainNothingStaysFrozen) {
    MovingWindow m;
    ASSERT_TRUE(test::showPainted(*m.window));
    for (int round = 0; round < 5; ++round) {
        m.window->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.noneRunning(); }, sightBoundMs)) << "round " << round;
        m.window->showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.allRunning(); }, sightBoundMs)) << "round " << round;
    }
}

// Unmapped on X11 (minimised by a window manager, left on another desktop) Qt counts the window unexposed;
// mapped again, exposed. Everything that moves follows.
TEST(WindowSightTest, OnX11AnUnmappedWindowIsNotSeen) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        GTEST_SKIP() << "needs an X server";
    }
    MovingWindow m;
    ASSERT_TRUE(test::showPainted(*m.window));
    ASSERT_TRUE(m.allRunning());

    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(m.window->winId());
    xcb_unmap_window(c, id);
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isSeen(m.view); }, sightBoundMs));
    test::deliverPending();
    EXPECT_TRUE(m.noneRunning());
    EXPECT_FALSE(m.rolls("1,200")) << "nothing rolls where nobody looks";

    xcb_map_window(c, id);
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.allRunning(); }, sightBoundMs)) << "everything goes on";
    EXPECT_TRUE(m.rolls("1,300"));
}

} // namespace
} // namespace norlo
