#pragma once
// A simulated machine of two fans and many sensors with its settings and model, for the benchmarks that
// draw one of its screens.

#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QString>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo::bench {

struct DenseMachine {
    UserDefaults defaults;
    AppEvents events;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SheetModel> model;

    // `historyFolder`: a folder of the temporary folder for the model's history store.
    explicit DenseMachine(const QString& historyFolder) {
        AppSettings::Platform platform;
        platform.events = &events;
        platform.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        platform.usesUSMeasurementSystem = [] { return false; };
        settings = std::make_unique<AppSettings>(defaults, platform);
        SheetModel::Environment env;
        env.settings = settings.get();
        env.savedConfig = &defaults;
        env.events = &events;
        env.historyStore = HistoryStore((QDir::tempPath() + "/" + historyFolder).toStdString());
        env.randomSeed = 3;
        model = std::make_unique<SheetModel>(std::make_shared<SimulatedFanService>(2, true), env);
    }
};

} // namespace norlo::bench
