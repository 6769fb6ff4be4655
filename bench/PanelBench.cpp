// One paint of each of the panel's tabs at the dropdown's content width, of the header card and of the
// discovery pane, over two simulated fans with many sensors, offscreen at device pixel ratio 2.
#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/PanelTabs.h"
#include "Norlo/GUI/Panel/PopoverHeaderCard.h"
#include "NorloSMC/SimulatedFanService.h"

namespace {

using norlo::SheetModel;

// A model that is never started and settings that are never saved.
struct PanelBench {
    // The settings are built on the defaults and the model points at both, so this order matters:
    // members go in reverse, the model before what it points at.
    norlo::UserDefaults defaults;
    norlo::AppSettings settings{defaults, norlo::AppSettings::Platform{}, true};
    // Shared ownership lets the discovery benchmark hand the model's own service to a second
    // model.
    std::shared_ptr<norlo::SimulatedFanService> service =
        std::make_shared<norlo::SimulatedFanService>(2, true);
    std::unique_ptr<SheetModel> model;

    PanelBench() {
        SheetModel::Environment env;
        env.savedConfig = &defaults;
        env.settings = &settings;
        env.randomSeed = 1;
        model = std::make_unique<SheetModel>(service, env);
        for (int i = 0; i < 80; ++i) {
            model->refreshOnce(); // a full sparkline
        }
    }
};

// The view is shown and its events handled before its size is read, so the image matches the size
// it settles at. The fixture must outlive the call, because the views draw from its model or
// settings.
void paintLoop(benchmark::State& state, QWidget& view) {
    view.show();
    QCoreApplication::processEvents();
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        // Made anew each pass, so painting on the image has ended before the next pass fills it.
        QPainter painter(&image);
        view.render(&painter);
    }
}

void BM_PanelTabPaint(benchmark::State& state) {
    PanelBench bench;
    const auto tab = static_cast<norlo::PanelTab>(state.range(0));
    // With no parent given, this pointer owns the tab; declared after the fixture, it is destroyed
    // before the model the tab refers to.
    std::unique_ptr<QWidget> view(
        norlo::makePanelTab(tab, *bench.model, bench.settings, norlo::Theme::dark(), 320, nullptr));
    // The width is fixed at 320 and the height follows the tab's own hint, so tabs may differ in
    // painted area as well as content.
    view->resize(320, view->sizeHint().height());
    paintLoop(state, *view);
    state.SetLabel(std::string(norlo::toString(tab)));
}
BENCHMARK(BM_PanelTabPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_HeaderCardPaint(benchmark::State& state) {
    PanelBench bench;
    // No size is set here, so the card is painted at the size it has once shown.
    norlo::PopoverHeaderCard card(*bench.model, norlo::Theme::dark());
    paintLoop(state, card);
}
BENCHMARK(BM_HeaderCardPaint)->Unit(benchmark::kMicrosecond);

void BM_DiscoveryPanePaint(benchmark::State& state) {
    PanelBench bench;
    // Declared before the pane that refers to it, so the pane is destroyed first.
    norlo::DiscoveryModel discovery(bench.service, true);
    norlo::DiscoveryPane pane(discovery, norlo::Theme::dark(), &bench.settings);
    paintLoop(state, pane);
}
BENCHMARK(BM_DiscoveryPanePaint)->Unit(benchmark::kMicrosecond);

} // namespace
