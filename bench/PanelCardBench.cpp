// What the panel costs to draw: one paint of the open card, everything in its window at device pixel
// ratio 2: the dropdown (424 × 640: shadow, header, fans tab, footer) and the card grown out of the notch
// (500 × 640: the band strip with its readings, fans tab, footer). Every frame of the slide and of the
// morph is one such paint.
#include <benchmark/benchmark.h>

#include <memory>

#include <QImage>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Snapshots/WindowModelFixture.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/PanelState.h"

namespace {

struct Panel {
    norlo::UserDefaults defaults;
    std::shared_ptr<norlo::SheetModel> model;
    norlo::PanelState state;
    std::unique_ptr<norlo::NotchPanelView> view;

    explicit Panel(bool wrap) {
        const norlo::ReduceMotionOverride still(true);
        model = norlo::WindowModelFixture{}.make(&defaults);
        view = std::make_unique<norlo::NotchPanelView>(*model, state, &norlo::AppSettings::shared(),
                                                       norlo::PanelFrames::NotchMetrics{32, 200, wrap},
                                                       norlo::NotchPanelView::Callbacks{});
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        state.setRevealed(true, false);
    }
};

void BM_PanelOpenCardPaint(benchmark::State& state) {
    Panel panel(state.range(0) != 0);
    QImage image(panel.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        panel.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
// 0: the dropdown card; 1: the card grown out of the notch.
BENCHMARK(BM_PanelOpenCardPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
