// One paint of the fans screen in each mode, at the window's usual screen width, over two simulated
// fans, offscreen into an image at device pixel ratio 2.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/Control/FansScreen.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloSMC/SimulatedFanService.h"

namespace {

using norlo::SheetModel;

// Members are destroyed in the reverse of their order here, so the defaults and events that the
// settings and the model point at are declared before both and outlive them.
struct FansBench {
    norlo::UserDefaults defaults;
    norlo::AppEvents events;
    std::unique_ptr<norlo::AppSettings> settings;
    std::filesystem::path folder;
    std::unique_ptr<SheetModel> model;
    std::unique_ptr<norlo::FansScreen> screen;

    explicit FansBench(SheetModel::Mode mode) {
        norlo::AppSettings::Platform platform;
        platform.events = &events;
        platform.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        platform.usesUSMeasurementSystem = [] { return false; };
        settings = std::make_unique<norlo::AppSettings>(defaults, platform);
        // mkdtemp replaces the six X's in place and returns the same buffer, so the pattern has to
        // be a writable array; assigning to the path copies the name out before the array goes.
        char pattern[] = "/tmp/norlo-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        norlo::SheetModelEnvironment env;
        env.settings = settings.get();
        env.savedConfig = &defaults;
        env.events = &events;
        env.helperStatus = [] { return norlo::HelperStatus::current; };
        env.isRoot = [] { return false; };
        // Every variable reads as unset, so the model gets nothing from the shell the benchmark
        // runs in through this hook.
        env.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        env.historyStore = norlo::HistoryStore(folder / "Norlo");
        env.randomSeed = 1;
        model = std::make_unique<SheetModel>(std::make_shared<norlo::SimulatedFanService>(2, true), env);
        model->setGlobalMode(mode);
        screen = std::make_unique<norlo::FansScreen>(*model, *settings, norlo::Theme::dark());
        screen->resize(860, 900);
        screen->show();
        // Events queued by showing the screen are handled here, so that work does not fall into
        // the first timed paint.
        QCoreApplication::processEvents();
    }
    // The screen was built on a reference to the model, so it goes first; the folder is removed
    // last because the model was given a history store inside it.
    ~FansBench() {
        screen.reset();
        model.reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_FansScreenPaint(benchmark::State& state) {
    const auto mode = static_cast<SheetModel::Mode>(state.range(0));
    FansBench bench(mode);
    // Twice the pixels each way with a ratio of 2: a screen of 860 × 900 points gets 1720 × 1800
    // pixels, while the painter still works in points.
    QImage image(bench.screen->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        bench.screen->render(&painter);
    }
    state.SetLabel(norlo::toString(mode).data());
}
BENCHMARK(BM_FansScreenPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
