// A window wholly covered by other windows is not seen by anyone: the wind lines, the turning fan glyphs,
// the rolling figures and the model's display frame stop while it is covered and go on when it is
// uncovered. (Off X11 nobody says a window is covered; the tests say it themselves.)
#include <memory>

#include <QGuiApplication>
#include <QPaintEvent>
#include <QRegion>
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
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {
namespace {

TEST(WindowSightTest, OneSightPerWindowAndCoveredMeansNotSeen) {
    QWidget window;
    auto* a = new QWidget(&window);
    auto* b = new QWidget(&window);
    ASSERT_TRUE(test::showPainted(window));
    EXPECT_FALSE(WindowSight::isCovered(a)) << "nobody said so yet";
    WindowSight* sight = WindowSight::of(a);
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(WindowSight::of(b), sight);
    EXPECT_EQ(WindowSight::of(&window), sight);
    EXPECT_TRUE(isSeen(a));

    sight->setCovered(true);
    EXPECT_TRUE(WindowSight::isCovered(b));
    EXPECT_FALSE(isSeen(a));
    EXPECT_TRUE(isOnScreen(a)) << "shown and not minimised all the same";
    sight->setCovered(false);
    EXPECT_TRUE(isSeen(a));

    QWidget other; // another window is not covered with it
    other.show();
    sight->setCovered(true);
    EXPECT_FALSE(WindowSight::isCovered(&other));
    EXPECT_TRUE(isSeen(&other));
}

TEST(WindowSightTest, WhatMovesStopsWhileTheWindowIsCoveredAndGoesOnAfter) {
    ReduceMotionOverride motion(false);
    test::ModelHarness h;
    auto model = h.make();
    model->start();
    // A held lease gives the frame work for as long as a view shows the values (a display at rest has none).
    model->armLease(LeaseKind::preset, std::nullopt);
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    auto* lines = new QWidget(window.get());
    auto* timeline = new FrameTimeline(lines);
    auto* impeller = new LiveImpeller(window.get());
    impeller->setSpeed(3000, 6000);
    auto* view = new QWidget(window.get());
    auto* watch = new ShowsDisplayValues(view, *model);
    column->addWidget(lines);
    column->addWidget(impeller);
    column->addWidget(view);
    timeline->setRunning(true);
    ASSERT_TRUE(test::showPainted(*window));

    struct Moving {
        const char* what;
        std::function<bool()> running;
    };
    const Moving all[] = {
        {"wind lines", [&] { return timeline->isActive(); }},
        {"fan glyph", [&] { return impeller->isAnimating(); }},
        {"display frame", [&] { return watch->registered() && model->frameRunning(); }},
    };
    for (const auto& m : all) {
        EXPECT_TRUE(m.running()) << m.what << " moves in a window that can be seen";
    }
    WindowSight* sight = WindowSight::of(window.get());
    sight->setCovered(true);
    test::deliverPending();
    for (const auto& m : all) {
        EXPECT_FALSE(m.running()) << m.what << " stops while the window is covered";
    }
    // A figure that changes under cover takes its new text at once: nothing rolls where nobody looks.
    auto* figures = new RollingFigures(view);
    figures->setText(0, "1,200");
    figures->setText(0, "1,300");
    EXPECT_FALSE(figures->isTicking());

    sight->setCovered(false);
    test::deliverPending();
    for (const auto& m : all) {
        EXPECT_TRUE(m.running()) << m.what << " goes on once uncovered";
    }
    figures->setText(0, "1,400");
    EXPECT_TRUE(figures->isTicking());

    // The window goes first: nothing is left following it.
    window.reset();
    QWidget next;
    next.show();
    EXPECT_FALSE(WindowSight::isCovered(&next));
}

// A covered window paints nothing that changes under cover (a reading each second would be drawn and sent
// for nobody); uncovered, it paints all of it again at once.
TEST(WindowSightTest, ACoveredWindowPaintsNothingUntilUncovered) {
    struct Paints : QObject {
        QRegion painted;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                painted |= static_cast<QPaintEvent*>(event)->region().translated(
                    static_cast<QWidget*>(watched)->mapTo(static_cast<QWidget*>(watched)->window(),
                                                          QPoint()));
            }
            return QObject::eventFilter(watched, event);
        }
    };
    QWidget window;
    window.resize(200, 100);
    auto* reading = new QWidget(&window);
    reading->setGeometry(10, 10, 60, 20);
    ASSERT_TRUE(test::showPainted(window));
    Paints paints;
    window.installEventFilter(&paints);
    reading->installEventFilter(&paints);
    WindowSight* sight = WindowSight::of(&window);
    sight->setCovered(true);
    reading->update();
    test::deliverPending();
    EXPECT_TRUE(paints.painted.isEmpty()) << "painted under cover";
    sight->setCovered(false);
    test::deliverPending();
    EXPECT_TRUE(paints.painted.contains(window.rect())) << "the whole window painted once uncovered";
}

// Unmapped (minimised, on another desktop) a window is seen by nobody, though no visibility event comes
// for it: its figures take a change at once and the model's display frame stops, until it is mapped again.
TEST(WindowSightTest, OnX11AnUnmappedWindowIsNotSeen) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        GTEST_SKIP() << "needs an X server";
    }
    constexpr int boundMs = 20000; // a guard against a hang, not a timing check
    ReduceMotionOverride motion(false);
    test::ModelHarness h;
    auto model = h.make();
    model->start();
    model->armLease(LeaseKind::preset, std::nullopt); // work for the display frame while it is watched
    QWidget window;
    window.resize(240, 120);
    auto* view = new QWidget(&window);
    view->resize(240, 120);
    auto* watch = new ShowsDisplayValues(view, *model);
    auto* figures = new RollingFigures(view);
    ASSERT_TRUE(test::showPainted(window));
    ASSERT_TRUE(isSeen(view));
    ASSERT_TRUE(watch->registered() && model->frameRunning());

    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_unmap_window(c, id);
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isSeen(view); }, boundMs));
    test::deliverPending();
    EXPECT_TRUE(WindowSight::isCovered(view));
    EXPECT_FALSE(watch->registered() && model->frameRunning()) << "the display frame stops";
    figures->setText(0, "1,200");
    figures->setText(0, "1,300");
    EXPECT_FALSE(figures->isTicking()) << "nothing rolls where nobody looks";

    xcb_map_window(c, id);
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isSeen(view); }, boundMs));
    test::deliverPending();
    EXPECT_TRUE(watch->registered() && model->frameRunning()) << "the display frame goes on";
    figures->setText(0, "1,400");
    EXPECT_TRUE(figures->isTicking());
}

} // namespace
} // namespace norlo
