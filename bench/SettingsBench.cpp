// What a settings assignment costs: the whole set written back and put on disk, as every setter does.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "Norlo/AppCore/Settings/AppSettings.h"

namespace {

norlo::SettingsPlatform quietPlatform(norlo::HeadlessShell& shell, norlo::AppEvents& events) {
    norlo::SettingsPlatform p;
    p.shell = &shell;
    p.events = &events;
    p.environment = [](const char*) { return std::optional<std::string>(); };
    p.usesUSMeasurementSystem = [] { return false; };
    return p;
}

std::vector<norlo::CustomPreset> somePresets() {
    std::vector<norlo::CustomPreset> presets;
    for (int i = 0; i < 8; ++i) {
        norlo::CustomPreset p;
        p.id = norlo::Uuid::random();
        p.name = "Preset";
        for (int r = 0; r < 4; ++r) {
            p.rules.push_back(
                {"CPU core 1", norlo::RuleOp::above, 70.0 + r, 3000.0 + 200 * r, norlo::RuleJoin::and_});
        }
        presets.push_back(p);
    }
    return presets;
}

// An assignment on an in-memory store: encoding every setting and both record lists.
void BM_SettingsAssignmentInMemory(benchmark::State& state) {
    norlo::HeadlessShell shell;
    norlo::AppEvents events;
    norlo::UserDefaults defaults;
    norlo::AppSettings settings(defaults, quietPlatform(shell, events));
    settings.setCustomPresets(somePresets());
    bool value = false;
    for (auto _ : state) {
        settings.setRemoteControl(value = !value);
    }
}
BENCHMARK(BM_SettingsAssignmentInMemory);

// The same on a file: the atomic write with its fsync dominates.
void BM_SettingsAssignmentToFile(benchmark::State& state) {
    QTemporaryDir dir;
    norlo::HeadlessShell shell;
    norlo::AppEvents events;
    norlo::UserDefaults defaults(dir.filePath("defaults.json").toStdString());
    norlo::AppSettings settings(defaults, quietPlatform(shell, events));
    settings.setCustomPresets(somePresets());
    bool value = false;
    for (auto _ : state) {
        settings.setRemoteControl(value = !value);
    }
}
BENCHMARK(BM_SettingsAssignmentToFile)->Unit(benchmark::kMicrosecond);

// Start-up: reading the file and loading every setting from it.
void BM_SettingsLoadFromFile(benchmark::State& state) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    norlo::HeadlessShell shell;
    norlo::AppEvents events;
    {
        norlo::UserDefaults defaults(path);
        norlo::AppSettings settings(defaults, quietPlatform(shell, events));
        settings.setCustomPresets(somePresets());
    }
    for (auto _ : state) {
        norlo::UserDefaults defaults(path);
        norlo::AppSettings settings(defaults, quietPlatform(shell, events));
        benchmark::DoNotOptimize(settings.customPresets().size());
    }
}
BENCHMARK(BM_SettingsLoadFromFile)->Unit(benchmark::kMicrosecond);

} // namespace
