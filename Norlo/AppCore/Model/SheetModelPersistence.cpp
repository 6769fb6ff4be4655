// What survives a restart: the applied fan configuration ("norlo.saved." keys) and the per-second history
// ("history.bin", written on the history queue).
#include "Norlo/AppCore/Model/SheetModel.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QtGlobal>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloCore/CustomChart.h"

namespace norlo {

namespace {

constexpr const char* savedModeKey = "norlo.saved.mode";
constexpr const char* savedConstRpmKey = "norlo.saved.constRpm";
constexpr const char* savedPresetIDKey = "norlo.saved.presetID";
constexpr const char* savedCustomPresetIDKey = "norlo.saved.customPresetID";
constexpr const char* savedCurveKey = "norlo.saved.curve";
// Read only, when the preset id is missing: a raw value or a localised display name.
constexpr const char* savedLegacyPresetKey = "norlo.saved.preset";

} // namespace

// --- applied configuration ---

void SheetModel::saveAppliedConfig(std::optional<Mode> savedMode) {
    auto& store = *savedConfig_;
    const Mode modeToSave = savedMode ? *savedMode : appliedMode_.value_or(Mode::automatic);
    store.setInteger(savedModeKey, static_cast<int>(modeToSave));
    if (!store.setNumber(savedConstRpmKey, constRpm_)) {
        store.remove(savedConstRpmKey); // never leave an older speed standing for one that cannot be stored
    }
    store.setString(savedPresetIDKey, preset_ ? std::string(toString(*preset_)) : std::string());
    store.setString(savedCustomPresetIDKey, customPreset_ ? customPreset_->id.toString() : std::string());
    std::vector<double> flat;
    flat.reserve(curve_.points.size() * 2);
    for (const auto& point : curve_.points) {
        flat.push_back(point.temp);
        flat.push_back(point.rpm);
    }
    if (!store.setNumberList(savedCurveKey, flat)) {
        store.remove(savedCurveKey);
    }
    store.scheduleFlush(); // on the store's writer thread; quit and termination flush at once
}

void SheetModel::restoreSavedConfig() {
    if (service_->isSimulated()) {
        return;
    }
    auto& store = *savedConfig_;

    // A missing, non-integer or unknown mode skips the whole restore.
    const auto rawMode = store.integer(savedModeKey);
    if (!rawMode || *rawMode < 0 || *rawMode > 2) {
        return;
    }
    const Mode savedMode = static_cast<Mode>(*rawMode);

    // Curve: pairs from at least 4 numbers, speeds limited to the grid. Non-finite numbers count as
    // no numbers at all.
    if (auto flat = store.numberList(savedCurveKey);
        flat && flat->size() >= 4 &&
        std::all_of(flat->begin(), flat->end(), [](double v) { return std::isfinite(v); })) {
        std::vector<CurvePoint> points;
        for (std::size_t i = 0; i + 1 < flat->size(); i += 2) {
            points.emplace_back((*flat)[i], std::clamp((*flat)[i + 1], 0.0, std::max(grid_.rpmMax, 0.0)));
        }
        setCurve(FanCurve(points, grid_));
    }

    std::string presetText;
    if (auto text = store.string(savedPresetIDKey)) {
        presetText = *text;
    } else if (auto legacy = store.string(savedLegacyPresetKey)) {
        presetText = *legacy;
    }

    std::optional<CustomPreset> custom;
    if (auto idText = store.string(savedCustomPresetIDKey)) {
        if (auto id = Uuid::parse(*idText)) {
            for (const auto& candidate : settings().customPresets()) {
                if (candidate.id == *id) {
                    custom = candidate;
                    break;
                }
            }
        }
    }
    if (custom) {
        setPreset(std::nullopt);
        setCustomPreset(custom);
        presetAppliedAt_ = uptime();
    } else {
        std::optional<FanPreset> chosen;
        for (auto candidate : allFanPresets) {
            if (toString(candidate) == presetText) {
                chosen = candidate;
                break;
            }
        }
        if (!chosen) {
            for (auto candidate : allFanPresets) {
                if (displayName(candidate) == presetText) {
                    chosen = candidate;
                    break;
                }
            }
        }
        setPreset(chosen);
        setCustomPreset(std::nullopt);
    }

    if (auto held = store.number(savedConstRpmKey); held && std::isfinite(*held)) {
        setConstRpmValue(std::min(std::max(*held, grid_.hardwareMin), grid_.rpmMax));
    }

    setMode(savedMode);
    if (settings().restoreAtLogin() && (savedMode == Mode::constant || savedMode == Mode::sensor)) {
        apply(std::nullopt);
    }
}

// --- history ---

void SheetModel::saveHistory(bool blocking) {
    if (service_->isSimulated()) {
        return; // demonstration runs never overwrite the real history
    }
    HistoryArchive archive;
    archive.savedAt = history_.lastSampleAt.value_or(now());
    archive.builtIn = history_.archived();
    archive.custom = customSeries_.archived();
    const HistoryStore store = historyStore_;
    auto save = [store, archive] {
        if (auto error = store.save(archive)) {
            // The previous file stays intact; the next save tries again.
            qWarning("norlo: could not save the history: %s", error.message().c_str());
        }
    };
    if (blocking) {
        historyQueue_->sync(save);
    } else {
        historyQueue_->post(save);
    }
}

void SheetModel::restoreHistory() {
    if (service_->isSimulated()) {
        return;
    }
    // Only the series this model uses are taken from the file: a damaged or crafted file cannot make
    // it hold (or save back) more than those, a day each.
    const std::set<std::string> builtInKeys(HistoryBuffers::keys.begin(), HistoryBuffers::keys.end());
    const auto archive = historyStore_.load(now(), historyLoadCapacity, 1, builtInKeys,
                                            trackedKeys(settings().customCharts()));
    if (!archive) {
        return;
    }
    setHistory(HistoryBuffers::restored(archive->builtIn));
    customSeries_ = SensorSeriesStore::restoring(archive->custom);
}

} // namespace norlo
