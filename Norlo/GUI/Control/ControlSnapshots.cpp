// The fan-control views of the snapshot catalogue: the rows of the control area.
#include "Norlo/GUI/Control/ControlSnapshots.h"

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/FanControlSheet.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/SensorChooser.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "Norlo/GUI/Kit/Snapshots/WindowModelFixture.h"

namespace norlo {

namespace {

std::optional<HelperStatus> helperStatusNamed(const std::string& raw) {
    for (auto s :
         {HelperStatus::notInstalled, HelperStatus::silent, HelperStatus::stale, HelperStatus::current}) {
        if (toString(s) == raw) {
            return s;
        }
    }
    return std::nullopt;
}

// The helper sheet in one helper state; it reads no status of the machine and runs nothing.
SnapshotShot enableControlSheet(const SnapshotRow& row, SnapshotPass& pass) {
    auto status = helperStatusNamed(row.variant);
    if (!status) {
        return {};
    }
    std::shared_ptr<SheetModel> model = WindowModelFixture{}.make(&pass.scratchDefaults());
    pass.keep(model);
    EnableControlSheet::Services still;
    still.environment = [] { return HelperInstaller::Environment{}; };
    still.work = [status = *status](HelperJob::Kind kind, const HelperInstaller::Environment&) {
        HelperJob::Outcome out;
        out.kind = kind;
        out.status = status;
        return out;
    };
    SnapshotShot shot;
    shot.view = std::make_unique<EnableControlSheet>(
        *model, pass.theme(), *status, [] {}, nullptr, still);
    return shot;
}

// The fan-control card in one mode, over a fresh two-fan model.
SnapshotShot fanControlSheet(const SnapshotRow& row, SnapshotPass& pass) {
    auto mode = parseMode(row.variant);
    if (!mode) {
        return {};
    }
    std::shared_ptr<SheetModel> model = WindowModelFixture{}.make(&pass.scratchDefaults());
    pass.keep(model);
    model->setMode(*mode);
    SnapshotShot shot;
    shot.view = std::make_unique<FanControlSheet>(*model, AppSettings::shared(), pass.theme(), false);
    return shot;
}

// The chooser as a rule's sensor chip opens it: the CPU group unfolded on the chosen sensor.
SnapshotShot sensorChooser(SnapshotPass& pass) {
    const std::vector<SensorReading> readings{{"CPU die average", "TC0D", 61.4, true},
                                              {"CPU performance core 1", "Tp01", 64.2, true},
                                              {"CPU performance core 2", "Tp05", 63.1, true},
                                              {"CPU efficiency core 1", "Te05", 52.8, true},
                                              {"GPU cluster", "Tg0f", 55.6, true},
                                              {"Memory proximity", "TM0P", 47.3, true},
                                              {"SSD", "TH0x", 41.9, true},
                                              {"Battery", "TB0T", 33.0, true},
                                              {"Airflow left", "TaLP", 38.4, true},
                                              {"Palm rest", "Ts0P", 31.2, true}};
    SnapshotShot shot;
    shot.view = std::make_unique<SensorChooser>(readings, "CPU performance core 1", pass.theme(),
                                                AppSettings::shared(), [](const std::string&) {});
    return shot;
}

// The presets screen's model and settings, shared by the shots of a pass: two refreshed fans, the two
// saved presets and three quick slots.
SheetModel& presetsModel(SnapshotPass& pass) {
    return *pass.reuse<SheetModel>("presets model",
                                   [&pass] { return SnapshotFixtures::freshModel(pass, {}, 1); });
}

AppSettings& presetsSettings(SnapshotPass& pass) {
    return *pass.reuse<AppSettings>("presets settings", [&pass] {
        auto settings = SnapshotFixtures::ephemeralSettings(pass);
        settings->setCustomPresets(SnapshotFixtures::savedPresets());
        settings->setWidgetSlots(SnapshotFixtures::widgetSlots());
        return settings;
    });
}

// The editor on a draft: "Xcode builds" is the first stored preset, the others exist only as drafts.
SnapshotShot presetEditor(const SnapshotRow& row, SnapshotPass& pass) {
    SheetModel& model = presetsModel(pass);
    AppSettings& settings = presetsSettings(pass);
    CustomPreset draft;
    if (row.variant == "Xcode builds") {
        if (settings.customPresets().empty()) {
            return {};
        }
        draft = settings.customPresets().front();
    } else {
        draft = SnapshotFixtures::demoPreset(row.variant);
    }
    const FanGrid& grid = model.grid();
    if (grid.hardwareMin > grid.rpmMax) {
        return {};
    }
    SnapshotShot shot;
    shot.view = std::make_unique<PresetEditor>(
        draft, pass.theme(), model.sensorsList(), false, RpmRange{grid.hardwareMin, grid.rpmMax}, [] {},
        [](const CustomPreset&) {}, settings);
    return shot;
}

} // namespace

SnapshotShot controlSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    if (row.view == "fan-control-sheet") {
        return fanControlSheet(row, pass);
    }
    if (row.view == "enable-control-sheet") {
        return enableControlSheet(row, pass);
    }
    if (row.view == "preset-editor") {
        return presetEditor(row, pass);
    }
    if (row.view == "sensor-chooser") {
        return sensorChooser(pass);
    }
    return {};
}

} // namespace norlo
