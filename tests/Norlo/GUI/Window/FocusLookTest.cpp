// Every control the window draws itself shows its focus only when the keyboard brought the focus: focus
// given any other way (a click, a window handing it on) leaves its look as it was.
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Window/StatsRail.h"
#include "tests/Norlo/GUI/Window/OpenSheets.h"
#include "tests/Norlo/GUI/Window/TabStops.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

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
    // The sensors screen's cards: two sections, one with more readings than it shows at first. The service
    // reports them too, from before the model starts polling: the model hands the feed what its poll read
    // every other second, and an empty list arriving between the test's own update and the count of Tab
    // stops left the screen without sections (a slow run gives a poll that time).
    std::vector<SensorReading> readings;
    for (int i = 0; i < 10; ++i) {
        readings.push_back(
            {"CPU Core " + std::to_string(i + 1), "Tp" + std::to_string(i) + "a", 60.0 + i, i < 3});
    }
    readings.push_back({"GPU Cluster 1", "Tg0f", 88.1, true});
    auto service = std::make_shared<test::FakeFanService>();
    service->sensorList = readings;
    test::WindowFixture f(service);
    // The fans under a curve, so that the fans screen shows its preset chips and its plot; two widget
    // slots, so that the presets screen's chosen chips carry their steppers.
    f.model->setGlobalMode(SheetModel::Mode::sensor);
    f.harness.settings->setWidgetSlots({"Silent", "Max"});
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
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
        f.model->setWindowNav(screen);
        test::WindowFixture::settle();
        // Now, without waiting for the model's poll to bring them.
        f.model->sensorsFeed().update(readings, {});
        test::WindowFixture::settle();
        checkFocusLook(view, ownTabStops(view.contentPane()->screen()));
    }
    f.model->setShowingWelcome(true);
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
