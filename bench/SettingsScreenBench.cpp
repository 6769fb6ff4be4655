// What the settings screen costs: painting the whole column, and redrawing it after one setting changes
// (every control follows the store).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsView.h"

namespace {

// Members are destroyed in reverse order, so the view goes before the helper and settings it was
// given as raw pointers, and the settings go before the shell, events and defaults. Keep that
// order when adding a member.
struct Screen {
    norlo::UserDefaults defaults;
    norlo::HeadlessShell shell;
    norlo::AppEvents events;
    std::unique_ptr<norlo::AppSettings> settings;
    std::unique_ptr<norlo::HelperActions> helper;
    std::unique_ptr<norlo::SettingsView> view;

    Screen() {
        norlo::SettingsPlatform p;
        p.shell = &shell;
        p.events = &events;
        // Answers every lookup with no value, so variables set on the host can't alter the run.
        p.environment = [](const char*) { return std::optional<std::string>(); };
        p.usesUSMeasurementSystem = [] { return false; };
        settings = std::make_unique<norlo::AppSettings>(defaults, p, true);
        norlo::HelperActions::Backend backend;
        backend.status = [] { return norlo::HelperStatus::current; };
        helper = std::make_unique<norlo::HelperActions>(backend);
        norlo::SettingsView::Environment env;
        env.helper = helper.get();
        env.snapshotMode = true;
        view = std::make_unique<norlo::SettingsView>(true, settings.get(), std::nullopt, 2, env);
        // The view is never shown, so it gets its size here; the paint benchmark takes its image
        // size from it.
        view->resize(view->sizeHint());
    }
};

void BM_SettingsScreenPaint(benchmark::State& state) {
    Screen screen;
    // Twice the pixels at ratio 2 keeps the logical size: a 400-point width becomes 800 pixels,
    // still painted as 400.
    QImage image(screen.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        screen.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SettingsScreenPaint)->Unit(benchmark::kMillisecond);

void BM_SettingsScreenFollowsAChange(benchmark::State& state) {
    Screen screen;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        // No event loop runs between assignments, so the time covers what the setter does
        // synchronously, not repaints that Qt has posted.
        screen.settings->setSafetyCutoff(on);
    }
}
BENCHMARK(BM_SettingsScreenFollowsAChange)->Unit(benchmark::kMicrosecond);

} // namespace
