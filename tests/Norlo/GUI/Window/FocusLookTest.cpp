// Every control the window draws itself shows its focus only when the keyboard brought the focus: focus
// given any other way (a click, a window handing it on) leaves its look as it was.
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Window/StatsRail.h"
#include "tests/Norlo/GUI/Window/TabStops.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"
#include "tests/Norlo/GUI/Window/WindowTour.h"

using namespace norlo;
using WS = SheetModel::WindowScreen;

namespace {

using test::ownTabStops;

std::string nameOf(const QWidget* w) {
    return std::string(w->metaObject()->className()) + " '" + w->accessibleName().toStdString() + "'";
}

// The control and what its holder draws round it (a chip rings the whole capsule for its label).
QImage seen(QWidget* w) {
    constexpr int reach = 16;
    QWidget* holder = w->parentWidget();
    return holder->grab(w->geometry().adjusted(-reach, -reach, reach, reach)).toImage();
}

// Focus from elsewhere draws nothing new; focus from the keyboard draws the control's focus look, on the
// control or round it.
void checkFocusLook(QWidget& view, const std::vector<QWidget*>& stops) {
    ASSERT_FALSE(stops.empty());
    for (QWidget* w : stops) {
        SCOPED_TRACE(nameOf(w));
        view.setFocus(Qt::OtherFocusReason);
        test::WindowFixture::settle();
        const QImage plainOwn = w->grab().toImage();
        w->setFocus(Qt::OtherFocusReason);
        test::WindowFixture::settle();
        ASSERT_TRUE(w->hasFocus());
        EXPECT_FALSE(hasKeyboardFocus(w));
        EXPECT_EQ(w->grab().toImage(), plainOwn) << "a focus look without the keyboard";
        const QImage plain = seen(w);
        view.setFocus(Qt::OtherFocusReason);
        w->setFocus(Qt::TabFocusReason);
        test::WindowFixture::settle();
        EXPECT_NE(seen(w), plain) << "no focus look for the keyboard";
    }
}

} // namespace

TEST(FocusLookTest, OwnControlsShowTheirFocusForTheKeyboardOnly) {
    test::TourWindow w;
    ASSERT_TRUE(w.showActive());
    AppWindowView& view = *w.view;
    {
        SCOPED_TRACE("sidebar and rail");
        std::vector<QWidget*> stops = ownTabStops(view.sidebar());
        const std::vector<QWidget*> rail = ownTabStops(view.contentPane()->statsRail());
        stops.insert(stops.end(), rail.begin(), rail.end());
        checkFocusLook(view, stops);
    }
    // Not the history screen: its traces scroll with the clock, so two pictures of a card differ anyway
    // (its cards and tile are checked with the grid's own keyboard tests).
    for (const WS screen : {WS::overview, WS::fans, WS::presets, WS::sensors, WS::settings}) {
        SCOPED_TRACE(int(screen));
        w.go(screen);
        checkFocusLook(view, ownTabStops(view.contentPane()->screen()));
    }
    w.f.model->setShowingWelcome(true);
    test::WindowFixture::settle();
    ASSERT_NE(view.welcome(), nullptr);
    SCOPED_TRACE("welcome");
    checkFocusLook(view, ownTabStops(view.welcome()));
}

// The sheets over the window: the preset editor (with its own curve drawn) and the chart editor.
TEST(FocusLookTest, SheetControlsShowTheirFocusForTheKeyboardOnly) {
    test::WindowFixture f;
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
    test::withEachSheet(view, *f.model,
                        [](QWidget* window) { checkFocusLook(*window, ownTabStops(window)); });
}
