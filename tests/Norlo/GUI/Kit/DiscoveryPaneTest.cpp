/*
 * Drives a DiscoveryModel over a fake fan service and reads the result from the DiscoveryPane
 * built on it. The model takes a snapshot of the hottest sensors, start() begins the reveal and
 * each step() lights one more row, which the pane shows as a count and a progress per row. The
 * tests call step() themselves instead of waiting for the timer, and fix the reduce motion setting
 * wherever they check row progress.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/FakeFanService.h"

using namespace norlo;

namespace {

std::shared_ptr<test::FakeFanService> serviceWith(int count) {
    auto service = std::make_shared<test::FakeFanService>();
    for (int i = 0; i < count; ++i) {
        // Sensor i reads 40 + i degrees, so the list runs from coolest to hottest and the model
        // has to reverse it.
        service->sensorList.push_back(
            {"Sensor " + std::to_string(i), "T" + std::to_string(i) + "xx", 40.0 + i, false});
    }
    return service;
}

} // namespace

// With no sensors start() has nothing to reveal and the model does not stay running, while the
// list keeps its minimum height.
TEST(DiscoveryPaneTest, EmptyServiceKeepsTheListArea) {
    test::LanguageGuard english("en");
    DiscoveryModel model(serviceWith(0), false);
    DiscoveryPane pane(model, Theme::dark());
    model.start();
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(pane.countText(), "0 of 0 sensors");
    EXPECT_EQ(pane.listRect().height(), DiscoveryPane::listMinimum);
    EXPECT_EQ(pane.width(), DiscoveryPane::paneWidth);
}

TEST(DiscoveryPaneTest, RowsLightOneTickAtATime) {
    test::LanguageGuard english("en");
    // With reduce motion a lit row goes straight to 1, so progress can be compared exactly after
    // each step. The override has to live as long as the pane is checked.
    ReduceMotionOverride still(true);
    DiscoveryModel model(serviceWith(3), false);
    DiscoveryPane pane(model, Theme::light());
    pane.show();
    ASSERT_EQ(model.sensors().size(), 3u);
    EXPECT_EQ(model.sensors()[0].key, "T2xx"); // hottest first
    model.start();
    EXPECT_EQ(pane.countText(), "0 of 3 sensors");
    EXPECT_EQ(pane.rowProgress("T2xx"), 0);
    // The model's step is the timer's tick: one row per tick, with reduce motion at once.
    model.step();
    EXPECT_EQ(pane.countText(), "1 of 3 sensors");
    EXPECT_EQ(pane.rowProgress("T2xx"), 1);
    EXPECT_EQ(pane.rowProgress("T1xx"), 0);
    model.step();
    model.step();
    EXPECT_EQ(pane.countText(), "3 of 3 sensors");
    EXPECT_EQ(pane.rowProgress("T0xx"), 1);
    // The third step lights the last row but leaves the model running; the stop takes a tick of
    // its own.
    EXPECT_TRUE(model.isRunning());
    model.step(); // the fourth tick stops the reveal
    EXPECT_FALSE(model.isRunning());
    model.start(); // complete: nothing to do
    EXPECT_FALSE(model.isRunning());
    // The hottest of three sensors reads 40 + 2, hence 42.0. Passing false gives a dash in place
    // of the reading.
    EXPECT_EQ(DiscoveryTexts::temperature(model.sensors()[0], true, TemperatureUnit::celsius), "42.0°C");
    EXPECT_EQ(DiscoveryTexts::temperature(model.sensors()[0], false, TemperatureUnit::celsius),
              "\xE2\x80\x94");
}

TEST(DiscoveryPaneTest, DiscoverAgainMidRevealStartsOverOnAFreshSnapshot) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    // The test keeps its own pointer to the service so that it can change readings behind the
    // model's back.
    auto service = serviceWith(12);
    DiscoveryModel model(service, false);
    DiscoveryPane pane(model, Theme::dark());
    pane.show();
    EXPECT_EQ(model.sensors().size(), 8u); // the eight hottest of twelve
    model.start();
    model.step();
    model.step();
    EXPECT_EQ(pane.rowProgress("T11xx"), 1);
    // The machine cooled and another sensor leads now.
    service->sensorList[11].temp = 20;
    // The readings were 40 to 51, so T4xx to T11xx were shown. Now T0xx leads at 99 and T11xx at
    // 20 drops out, which leaves T0xx and T4xx to T10xx: eight again.
    service->sensorList[0].temp = 99;
    QTest::mouseClick(pane.discoverButton(), Qt::LeftButton, {}, pane.discoverButton()->rect().center());
    EXPECT_EQ(model.found(), 0);
    EXPECT_TRUE(model.isRunning());
    EXPECT_EQ(model.sensors()[0].key, "T0xx");
    EXPECT_EQ(pane.countText(), "0 of 8 sensors");
    EXPECT_EQ(pane.rowProgress("T10xx"), 0) << "lit before, dark again";
    EXPECT_EQ(pane.rowProgress("T11xx"), 0) << "no longer among the hottest";
    model.step();
    EXPECT_EQ(pane.rowProgress("T0xx"), 1);
}

TEST(DiscoveryPaneTest, RowsFadeInWithMotionAndRevealAllStartsLit) {
    ReduceMotionOverride motion(false);
    // Passing true builds the model already revealed, so its pane shows full progress with no
    // start() or step(), even with motion on.
    DiscoveryModel all(serviceWith(3), true);
    DiscoveryPane lit(all, Theme::dark());
    lit.show();
    EXPECT_EQ(lit.rowProgress("T0xx"), 1) << "built over a revealed model: already in place";

    DiscoveryModel model(serviceWith(3), false);
    DiscoveryPane pane(model, Theme::dark());
    pane.show();
    QApplication::processEvents();
    model.start();
    model.step();
    EXPECT_LT(pane.rowProgress("T2xx"), 1) << "eases in over a quarter second";
    // qWaitFor keeps the event loop running, which lets the fade advance, and returns as soon as
    // the row reaches 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.rowProgress("T2xx") == 1; }, 20000)) // a hang guard
        << pane.rowProgress("T2xx");
}
