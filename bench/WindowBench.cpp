// One frame of the main window: the whole root view (sidebar, rail, sensors screen) painted at
// 1200 × 820 offscreen (CPU time of every thread: pictures are drawn on a pooled thread), as a repaint (the
// cards, headers, rail card and shadow copied from their pictures) and as a first frame (every picture drawn
// anew), and one frame of the moving wind lines.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Snapshots/WindowModelFixture.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/StatsRail.h"

namespace {

struct Window {
    norlo::UserDefaults defaults;
    std::shared_ptr<norlo::SheetModel> model;
    std::unique_ptr<norlo::AppWindowView> view;

    Window() {
        model = norlo::WindowModelFixture{}.make(&defaults);
        model->setWindowNav(norlo::SheetModel::WindowScreen::sensors);
        view = std::make_unique<norlo::AppWindowView>(*model, norlo::AppSettings::shared());
        view->setForcedTheme(norlo::Theme::dark());
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1200, 820);
        view->show();
    }
};

void BM_WindowFrame(benchmark::State& state) {
    Window w;
    QImage image(1200, 820, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        w.view->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same frame with every picture drawn anew: the scheme alternates, so nothing can be copied. This is
// what a frame costs after every card's readings changed.
void BM_WindowFirstFrame(benchmark::State& state) {
    Window w;
    QImage image(1200, 820, QImage::Format_ARGB32_Premultiplied);
    bool dark = true;
    for (auto _ : state) {
        dark = !dark;
        w.view->setForcedTheme(norlo::Theme::of(dark));
        QPainter p(&image);
        w.view->render(&p);
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// What one frame of the moving wind lines costs to draw.
void BM_WindLinesFrame(benchmark::State& state) {
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    double flow = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        norlo::WindLinesPainter::paint(p, QRectF(0, 0, 120, 24), flow, norlo::Theme::dark());
        p.end();
        flow -= 0.5;
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WindLinesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
