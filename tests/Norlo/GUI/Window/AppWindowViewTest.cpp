#include <QAbstractScrollArea>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Sensors/SensorsWindowScreen.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Window/StatsRail.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

TEST(AppWindowViewTest, WidthDecidesSidebarCollapseAndCompactLayout) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();
    struct Case {
        int width;
        double sidebar;
        bool collapseControl;
        bool compact;
        double railHeight;
    };
    const Case cases[] = {
        {1200, 236, true, false, 52}, {1066, 236, true, false, 52}, {1065, 236, true, true, 88},
        {980, 236, true, true, 88},   {979, 76, false, false, 52},  {906, 76, false, false, 52},
        {905, 76, false, true, 88},   {720, 76, false, true, 88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 820);
        test::WindowFixture::settle();
        EXPECT_EQ(view.sidebar()->width(), c.sidebar);
        EXPECT_EQ(view.sidebar()->collapseButton()->isVisible(), c.collapseControl);
        EXPECT_EQ(view.environment().compactWindowLayout(), c.compact);
        EXPECT_EQ(view.contentPane()->statsRail()->height(), c.railHeight);
        EXPECT_EQ(view.contentPane()->x(), int(c.sidebar) + 1); // after the 1-point divider
    }

    // Collapsed by the user at 980 or wider: never compact, and the control offers to expand.
    view.resize(1000, 820);
    test::WindowFixture::settle();
    QTest::mouseClick(view.sidebar()->collapseButton(), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(view.sidebar()->width(), 76);
    EXPECT_FALSE(view.environment().compactWindowLayout());
    EXPECT_EQ(view.sidebar()->collapseButton()->accessibleName(), "Expand sidebar");
    // Forced narrower and back: the user's choice holds again.
    view.resize(900, 820);
    test::WindowFixture::settle();
    view.resize(1100, 820);
    test::WindowFixture::settle();
    EXPECT_EQ(view.sidebar()->width(), 76);
    QTest::mouseClick(view.sidebar()->collapseButton(), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(view.sidebar()->width(), 236);
    EXPECT_EQ(view.sidebar()->collapseButton()->accessibleName(), "Collapse sidebar");
}

TEST(AppWindowViewTest, BandForEveryAvailabilityButAvailableAndBannerOffset) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();
    for (auto a :
         {ControlAvailability::available, ControlAvailability::needsHelper, ControlAvailability::helperSilent,
          ControlAvailability::helperStale, ControlAvailability::refused, ControlAvailability::available}) {
        // Pinned, so the started model's own availability checks cannot put "available" back meanwhile.
        f.model->setPinnedAvailability(a);
        f.model->setControlAvailability(a);
        test::WindowFixture::settle();
        QWidget* band = view.contentPane()->controlStatusBand();
        EXPECT_EQ(band != nullptr, a != ControlAvailability::available) << int(a);
        if (band) {
            EXPECT_EQ(band->geometry().bottom(), view.contentPane()->height() - 1);
        }
    }
    f.model->setRevertBannerVisible(true);
    test::WindowFixture::settle();
    ASSERT_NE(view.contentPane()->revertBanner(), nullptr);
    // The banner sits below the rail's allowance (52, compact 88), the rail's top padding (16) and 8 more.
    const int railPadding = 16;
    const int gap = 8;
    EXPECT_EQ(view.contentPane()->revertBanner()->y(), 52 + railPadding + gap);
    QRect screenBefore = view.contentPane()->screen()->geometry();
    view.resize(1000, 820); // compact
    test::WindowFixture::settle();
    EXPECT_EQ(view.contentPane()->revertBanner()->y(), 88 + railPadding + gap);
    f.model->setRevertBannerVisible(false);
    test::WindowFixture::settle();
    EXPECT_EQ(view.contentPane()->revertBanner(), nullptr);
    EXPECT_EQ(view.contentPane()->screen()->geometry().top(), screenBefore.top()); // the banner moved nothing
}

TEST(AppWindowViewTest, SidebarClicksBuildAFreshScreen) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();
    QPointer<QWidget> first = view.contentPane()->screen();
    QTest::mouseClick(view.sidebar()->navRow(WS::sensors), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(f.model->windowNav(), WS::sensors);
    EXPECT_TRUE(first.isNull()); // the old screen is gone
    QWidget* sensors = view.contentPane()->screen();
    ASSERT_NE(qobject_cast<SensorsWindowScreen*>(sensors), nullptr);
    // Laid out in its column: padded 16 from the top and given the pane's width less the padding.
    EXPECT_EQ(sensors->y(), 16);
    EXPECT_EQ(sensors->width(), view.contentPane()->width() - 2 * 22);
    // Clicking the selected row again changes nothing visible: the same value is set.
    QTest::mouseClick(view.sidebar()->navRow(WS::sensors), Qt::LeftButton);
    EXPECT_EQ(view.contentPane()->screen(), sensors);
}

// A change of screen with motion on: the new screen fades in over the old one's picture. The history's
// cards and the X-ray hold opaque parts, beneath which the window kept showing the old screen for as long as
// the fade ran: at every step, what the window shows matches the old screen only where a fresh drawing of
// the window does (a figure rolling into place may differ between the two, but only in its few pixels).
TEST(AppWindowViewTest, AScreenFadingInLeavesNothingOfTheOldOneBeneathIt) {
    const ReduceMotionOverride motion(false);
    const struct {
        WS from;
        WS to;
    } cases[] = {{WS::overview, WS::history}, {WS::history, WS::overview}, {WS::overview, WS::sensors}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(label(c.from)) + " to " + label(c.to));
        test::WindowFixture f;
        f.model->setAirflowMode(SheetModel::AirflowMode::off);
        for (int i = 0; i < 70; ++i) {
            SheetModelProbe::tick(*f.model, test::snapshot(60.0 + i % 7, {2000.0 + 10 * i, 2100.0}));
        }
        f.model->setWindowNav(c.from);
        AppWindowView view(*f.model, *f.harness.settings);
        ASSERT_TRUE(test::WindowFixture::showActive(view));
        // What the window shows: its backing store.
        auto shown = [&] {
            test::WindowFixture::settle();
            return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage before = shown();
        f.model->setWindowNav(c.to);
        ASSERT_FALSE(view.contentPane()->findChildren<PresenceRun*>().isEmpty());
        for (int step = 1; step <= 6; ++step) {
            for (PresenceRun* run : view.contentPane()->findChildren<PresenceRun*>()) {
                run->advance(0.08);
            }
            const QImage now = shown();
            const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(now.size(), before.size());
            ASSERT_EQ(drawn.size(), before.size());
            int stale = 0;
            for (int y = 0; y < now.height(); ++y) {
                for (int x = 0; x < now.width(); ++x) {
                    stale += now.pixel(x, y) == before.pixel(x, y) && drawn.pixel(x, y) != before.pixel(x, y);
                }
            }
            EXPECT_LT(stale, 500) << "step " << step;
        }
    }
}

TEST(AppWindowViewTest, WelcomeReplacesTheLayoutUntilDone) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 820);
    view.show();
    f.model->setShowingWelcome(true);
    test::WindowFixture::settle();
    ASSERT_NE(view.welcome(), nullptr);
    EXPECT_FALSE(view.sidebar()->isVisible());
    EXPECT_FALSE(view.contentPane()->isVisible());
    QSignalSpy posted(&AppEvents::shared(), &AppEvents::norloWelcomeVisibilityChanged);
    view.welcomeDone();
    test::WindowFixture::settle();
    EXPECT_FALSE(f.model->showingWelcome());
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(view.welcome(), nullptr);
    EXPECT_TRUE(view.sidebar()->isVisible());
}

namespace {

// Tab (or Shift+Tab) from whatever has the focus, once round the window: which part of it each stop
// lies in, a part named once for a run of stops inside it.
std::vector<std::string> partsVisited(AppWindowView& view, Qt::Key key) {
    std::vector<std::pair<std::string, QWidget*>> parts = {
        {"sidebar", view.sidebar()},
        {"rail", view.contentPane()->statsRail()},
        {"banner", view.contentPane()->revertBanner()},
        {"screen", view.contentPane()->screen()},
        {"band", view.contentPane()->controlStatusBand()},
    };
    std::vector<std::string> visited;
    QWidget* first = nullptr;
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget* w = QApplication::focusWidget();
        if (w == nullptr || w == first) {
            break;
        }
        if (first == nullptr) {
            first = w;
        }
        std::string part = "scroller";
        for (const auto& [name, root] : parts) {
            if (root != nullptr && root->isAncestorOf(w)) {
                part = name;
            }
        }
        if (visited.empty() || visited.back() != part) {
            visited.push_back(part);
        }
    }
    return visited;
}

} // namespace

// Tab goes through the window as it is seen, whatever was built when: down the sidebar (the list of
// screens one stop), then the rail, the banner under it, the screen and the band at the bottom.
TEST(AppWindowViewTest, TabGoesThroughTheWindowAsItIsSeen) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));

    std::vector<QWidget*> firstStops;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        firstStops.push_back(QApplication::focusWidget());
    }
    Sidebar& sidebar = *view.sidebar();
    EXPECT_EQ(firstStops,
              (std::vector<QWidget*>{sidebar.collapseButton(), sidebar.navRow(WS::overview),
                                     sidebar.appearanceButton(), sidebar.quitButton(), firstStops[4]}));
    EXPECT_TRUE(view.contentPane()->statsRail()->isAncestorOf(firstStops[4]));

    // The scroller comes next: it shows the keyboard's ring round its edge while it has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* scroller = QApplication::focusWidget();
    ASSERT_EQ(QByteArray(scroller->metaObject()->className()), "QScrollArea");
    const QRect leftEdge(scroller->mapTo(&view, QPoint(0, scroller->height() / 2)) + QPoint(1, 0),
                         QSize(3, 1));
    const QColor accent = view.environment().theme().accent;
    EXPECT_TRUE(test::contains(view.grab().toImage(), leftEdge, accent, 70));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), scroller);
    EXPECT_FALSE(test::contains(view.grab().toImage(), leftEdge, accent, 70));

    // The banner and the band come after the screen was built; the next screen comes after both.
    f.model->setPinnedAvailability(ControlAvailability::needsHelper);
    f.model->setControlAvailability(ControlAvailability::needsHelper);
    f.model->setRevertBannerVisible(true);
    test::WindowFixture::settle();
    sidebar.navRow(WS::overview)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    test::WindowFixture::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(f.model->windowNav(), WS::history);
    ASSERT_TRUE(sidebar.navRow(WS::history)->hasFocus());
    // From the list: the rest of the sidebar, the pane top to bottom, and round to the sidebar's top.
    EXPECT_EQ(
        partsVisited(view, Qt::Key_Tab),
        (std::vector<std::string>{"sidebar", "rail", "banner", "scroller", "screen", "band", "sidebar"}));
    // Shift+Tab runs the same way back: from the band's stop round to the band again.
    sidebar.collapseButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_TRUE(view.contentPane()->controlStatusBand()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(partsVisited(view, Qt::Key_Backtab),
              (std::vector<std::string>{"screen", "scroller", "banner", "rail", "sidebar", "band"}));

    // The settings screen scrolls itself: from the window's scroller, Tab goes straight to its first
    // control, not to a second scroller.
    sidebar.navRow(WS::history)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    test::WindowFixture::settle();
    ASSERT_EQ(f.model->windowNav(), WS::settings);
    QWidget* screen = view.contentPane()->screen();
    QAbstractScrollArea* windowScroller = nullptr;
    for (QWidget* w = screen->parentWidget(); w != nullptr && windowScroller == nullptr;
         w = w->parentWidget()) {
        windowScroller = qobject_cast<QAbstractScrollArea*>(w);
    }
    ASSERT_NE(windowScroller, nullptr);
    windowScroller->setFocus(Qt::TabFocusReason);
    QTest::keyClick(windowScroller, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_TRUE(screen->isAncestorOf(next));
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(next), nullptr);
}

// A window closed to the tray lets go of its screen (the most of its memory) and shows the same screen,
// scrolled as far, when it opens again; a screen with a sheet open, or a window that shows, keeps it.
TEST(AppWindowViewTest, AClosedWindowLetsGoOfItsScreenAndBuildsItAgain) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    view.resize(1200, 300); // short: the screen scrolls
    view.show();
    test::WindowFixture::settle();
    QTest::mouseClick(view.sidebar()->navRow(WS::fans), Qt::LeftButton);
    test::WindowFixture::settle();
    ContentPane& pane = *view.contentPane();
    QPointer<QWidget> shown = pane.screen();
    ASSERT_NE(shown, nullptr);
    const QString kind = QString::fromLatin1(shown->metaObject()->className());

    pane.letGoOfScreen(); // shown: kept
    EXPECT_EQ(pane.screen(), shown);

    pane.setScrollOffset(40);
    test::WindowFixture::settle();
    const int scrolled = pane.scrollOffset();
    EXPECT_GT(scrolled, 0);
    view.hide();
    auto* sheet = new QWidget(shown, Qt::Sheet); // the screen's own
    sheet->show();
    pane.letGoOfScreen(); // a sheet open on it: kept
    EXPECT_EQ(pane.screen(), shown);
    sheet->hide();

    pane.letGoOfScreen();
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(pane.screen(), nullptr);

    view.show();
    test::WindowFixture::settle();
    ASSERT_NE(pane.screen(), nullptr);
    EXPECT_EQ(QString::fromLatin1(pane.screen()->metaObject()->className()), kind);
    EXPECT_EQ(f.model->windowNav(), WS::fans);
    EXPECT_TRUE(pane.screen()->isVisible());
    EXPECT_EQ(pane.scrollOffset(), scrolled);
}

// A window closed to the tray and opened again gives the focus back to the same control of its screen built
// again: with the keyboard's ring when the keyboard had put it there, without one when the pointer had.
TEST(AppWindowViewTest, AReopenedWindowGivesTheFocusBackAsItWasGiven) {
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason}) {
        const bool byKeys = reason == Qt::TabFocusReason;
        SCOPED_TRACE(byKeys ? "by the keyboard" : "by the pointer");
        test::WindowFixture f;
        AppWindowView view(*f.model, *f.harness.settings);
        ASSERT_TRUE(test::WindowFixture::showActive(view));
        QTest::mouseClick(view.sidebar()->navRow(WS::fans), Qt::LeftButton);
        test::WindowFixture::settle();
        ContentPane& pane = *view.contentPane();
        ASSERT_NE(pane.screen(), nullptr);
        QPointer<QWidget> control;
        for (QWidget* w : pane.screen()->findChildren<QWidget*>()) {
            if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisibleTo(&view)) {
                control = w;
                break;
            }
        }
        ASSERT_NE(control, nullptr);
        const QByteArray kind = control->metaObject()->className();
        control->setFocus(reason);
        test::WindowFixture::settle();
        ASSERT_EQ(hasKeyboardFocus(control), byKeys);

        view.hide();
        test::WindowFixture::settle();
        pane.letGoOfScreen();
        ASSERT_TRUE(control.isNull());
        ASSERT_TRUE(test::WindowFixture::showActive(view));
        QWidget* again = QApplication::focusWidget();
        ASSERT_NE(again, nullptr);
        ASSERT_NE(pane.screen(), nullptr);
        EXPECT_TRUE(pane.screen()->isAncestorOf(again));
        EXPECT_EQ(QByteArray(again->metaObject()->className()), kind);
        EXPECT_EQ(hasKeyboardFocus(again), byKeys) << "the ring as the focus had it";
    }
}
