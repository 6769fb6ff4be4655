/*
 * Builds a SheetModel over simulated fans from fixed inputs, then refreshes it once before setting
 * the airflow mode.
 */
#pragma once
// A simulated machine with its settings and model, for the benchmarks that draw its X-ray.

#include <memory>
#include <optional>
#include <string>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo::bench {

struct XrayMachine {
    // Members are destroyed in reverse order, so the model goes first, then the settings, while
    // the defaults and events they were given pointers to still exist.
    UserDefaults defaults;
    AppEvents events;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SheetModel> model;

    XrayMachine(int fans, SheetModel::AirflowMode airflow) {
        AppSettings::Platform p;
        // Points into this object, so it must stay at the address where it was built.
        p.events = &events;
        // Every lookup comes back unset, whatever the host's environment holds.
        p.environment = [](const char*) { return std::optional<std::string>(); };
        p.usesUSMeasurementSystem = [] { return false; };
        settings = std::make_unique<AppSettings>(defaults, p, true);
        SheetModel::Environment env;
        env.settings = settings.get();
        env.savedConfig = &defaults;
        env.events = &events;
        // A constant seed gives each run the same starting point.
        env.randomSeed = 7;
        env.helperStatus = [] { return HelperStatus::current; };
        model = std::make_unique<SheetModel>(std::make_shared<SimulatedFanService>(fans), env);
        model->refreshOnce();
        model->setAirflowMode(airflow);
    }
};

} // namespace norlo::bench
