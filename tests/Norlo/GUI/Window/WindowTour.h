#pragma once
// The window's screens and sheets, shown with their controls and opened as a person opens them, for the
// tests that walk all of them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetsScreen.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

namespace norlo::test {

// A window whose screens show every kind of control: the sensors screen two sections, one with more readings
// than it shows at first; the fans under a curve, so that the fans screen shows its plot and preset chips;
// two widget slots, so that the presets screen's chosen chips carry their steppers. The service reports the
// readings from before the model starts polling: the model hands the feed what its poll read every other
// second, and an empty list arriving between a test's own update and its count of Tab stops would leave the
// screen without sections (a slow run gives a poll that time).
struct TourWindow {
    std::vector<SensorReading> readings = sensorReadings();
    WindowFixture f{serviceReporting(readings)};
    std::unique_ptr<AppWindowView> view;

    TourWindow() {
        f.model->setGlobalMode(SheetModel::Mode::sensor);
        f.harness.settings->setWidgetSlots({"Silent", "Max"});
        view = std::make_unique<AppWindowView>(*f.model, *f.harness.settings);
    }
    // Shows the window as the active one; false when it did not become active.
    bool showActive() { return WindowFixture::showActive(*view); }
    // Goes to a screen and hands the feed the readings at once, without waiting for the model's poll.
    void go(SheetModel::WindowScreen screen) {
        f.model->setWindowNav(screen);
        WindowFixture::settle();
        f.model->sensorsFeed().update(readings, {});
        WindowFixture::settle();
    }

    static std::vector<SensorReading> sensorReadings() {
        std::vector<SensorReading> out;
        for (int i = 0; i < 10; ++i) {
            out.push_back(
                {"CPU Core " + std::to_string(i + 1), "Tp" + std::to_string(i) + "a", 60.0 + i, i < 3});
        }
        out.push_back({"GPU Cluster 1", "Tg0f", 88.1, true});
        return out;
    }
    static std::shared_ptr<FakeFanService> serviceReporting(const std::vector<SensorReading>& readings) {
        auto service = std::make_shared<FakeFanService>();
        service->sensorList = readings;
        return service;
    }
};

// Opens the preset editor (switched to a curve of its own, so its plot shows) from the presets screen's new
// tile, then the chart editor from the history grid's tile, and hands `check` each sheet's window once it
// is the active one. The preset editor is cancelled afterwards.
inline void withEachSheet(AppWindowView& view, SheetModel& model,
                          const std::function<void(QWidget*)>& check) {
    using WS = SheetModel::WindowScreen;
    const auto checkSheet = [&](QWidget* sheet) {
        ASSERT_NE(sheet, nullptr);
        QWidget* window = sheet->window();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        WindowFixture::settle();
        check(window);
    };
    {
        SCOPED_TRACE("preset editor");
        model.setWindowNav(WS::presets);
        WindowFixture::settle();
        auto* presets = view.findChild<PresetsScreen*>();
        ASSERT_NE(presets, nullptr);
        presets->newPresetTile()->click();
        WindowFixture::settle();
        PresetEditor* editor = presets->editor();
        ASSERT_NE(editor, nullptr);
        editor->modeButton()->click();
        WindowFixture::settle();
        checkSheet(editor);
        editor->cancelButton()->click();
        WindowFixture::settle();
    }
    {
        SCOPED_TRACE("chart editor");
        model.setWindowNav(WS::history);
        WindowFixture::settle();
        auto* history = view.findChild<HistoryScreen*>();
        ASSERT_NE(history, nullptr);
        history->grid()->tile()->click();
        WindowFixture::settle();
        checkSheet(history->editorSheet());
    }
}

} // namespace norlo::test
