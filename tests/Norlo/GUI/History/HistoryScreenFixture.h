#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "support/ShownWindow.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo::test {

// A model and a shown history screen over a settings file in a temporary folder.
struct HistoryScreenFixture {
    QTemporaryDir folder;
    std::string path = (folder.path() + "/defaults.json").toStdString();
    std::unique_ptr<UserDefaults> file = std::make_unique<UserDefaults>(path);
    ModelHarness harness;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SheetModel> model;
    QWidget window;
    HistoryScreen* screen = nullptr;
    bool shown = false; // exposed and painted

    // The model knows `sensors` before the screen is built, as after a first poll.
    explicit HistoryScreenFixture(const std::vector<SensorReading>& sensors = {}) {
        settings = std::make_unique<AppSettings>(*file, ModelHarness::plainPlatform(harness.events));
        SheetModel::Environment env = harness.environmentFor();
        env.settings = settings.get();
        model = std::make_unique<SheetModel>(harness.service, env);
        if (!sensors.empty())
            model->setSensorsList(sensors);
        screen = new HistoryScreen(*model, Theme::dark(), HistoryRange::oneMinute, settings.get(), &window);
        window.resize(900, 1400);
        screen->resize(900, 1400);
        shown = showPainted(window);
    }
};

} // namespace norlo::test
