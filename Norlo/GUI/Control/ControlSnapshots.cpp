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
    WindowModelFixture fixture;
    fixture.polls = 1;
    std::shared_ptr<SheetModel> model = fixture.make(&pass.scratchDefaults());
    pass.keep(model);
    SnapshotFixtures::pinAvailability(*model, ControlAvailability::needsHelper);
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
    WindowModelFixture fixture;
    fixture.polls = 0;
    std::shared_ptr<SheetModel> model = fixture.make(&pass.scratchDefaults());
    pass.keep(model);
    model->setMode(*mode);
    SnapshotShot shot;
    shot.view = std::make_unique<FanControlSheet>(*model, AppSettings::shared(), pass.theme(), false);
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

// The chooser on the presets model's readings, on the first of them.
SnapshotShot sensorChooser(SnapshotPass& pass) {
    const std::vector<SensorReading> readings = presetsModel(pass).sensorsList();
    const std::string chosen = readings.empty() ? std::string("CPU die average") : readings.front().name;
    SnapshotShot shot;
    shot.view = std::make_unique<SensorChooser>(readings, chosen, pass.theme(), AppSettings::shared(),
                                                [](const std::string&) {});
    return shot;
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
