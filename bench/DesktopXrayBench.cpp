// What the desktop cut-aways cost per frame at the window's width (1200 px): the still layers (case,
// furniture, labels) and the air frame (every seat's lanes with their glow and fades).
#include <array>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "Norlo/GUI/Xray/XrayGlow.h"

namespace {

struct Subject {
    const norlo::ChassisRenderer* renderer;
    int fans;
};

// Chin with two blowers, the small desktop, the workstation, the generic case with two fans.
Subject subject(int index) {
    const std::array<Subject, 4> all{{{&norlo::ChinXray::shared(), 2},
                                      {&norlo::MiniSectionXray::shared(), 1},
                                      {&norlo::StudioSectionXray::shared(), 2},
                                      {&norlo::NeutralXray::shared(), 2}}};
    return all[static_cast<std::size_t>(index)];
}

constexpr double scale = 1.2;

QImage canvasFor(const norlo::ChassisLayout& layout) {
    return {static_cast<int>(layout.width * scale), static_cast<int>(layout.height * scale),
            QImage::Format_ARGB32_Premultiplied};
}

void BM_DesktopXrayStill(benchmark::State& state) {
    const Subject s = subject(static_cast<int>(state.range(0)));
    const norlo::ChassisLayout layout = s.renderer->layout(s.fans);
    norlo::XrayTelemetry telemetry;
    telemetry.soc = 62;
    telemetry.watts = norlo::XrayTelemetry::estimatedWatts(62);
    QImage image = canvasFor(layout);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(scale, scale);
        s.renderer->drawChassis(p, layout, telemetry);
        s.renderer->drawFurniture(p, layout, telemetry);
        s.renderer->drawLabels(p, layout, telemetry);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DesktopXrayStill)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The heated parts drawn again for a new temperature, as the view does at each eighth of a degree: the
// second argument 1 takes the glows from a store of blurred shapes (tinted), 0 blurs them anew.
void BM_DesktopXrayHeatedParts(benchmark::State& state) {
    const Subject s = subject(static_cast<int>(state.range(0)));
    const norlo::ChassisLayout layout = s.renderer->layout(s.fans);
    norlo::XrayGlowCache glows;
    norlo::XrayTelemetry telemetry;
    telemetry.glows = state.range(1) != 0 ? &glows : nullptr;
    QImage image = canvasFor(layout);
    double soc = 62;
    for (auto _ : state) {
        soc = soc == 62 ? 62.125 : 62;
        telemetry.soc = soc;
        telemetry.watts = norlo::XrayTelemetry::estimatedWatts(soc);
        image.fill(Qt::transparent);
        // On one pooled thread, as the view draws it.
        norlo::drawOnPooledThread(image, QFont(), [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.scale(scale, scale);
            s.renderer->drawFurniture(p, layout, telemetry);
        });
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DesktopXrayHeatedParts)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_DesktopXrayAir(benchmark::State& state) {
    const Subject s = subject(static_cast<int>(state.range(0)));
    const norlo::ChassisLayout layout = s.renderer->layout(s.fans);
    const norlo::XrayInk& ink = norlo::XrayInk::dark();
    QImage image = canvasFor(layout);
    double phase = 0;
    for (auto _ : state) {
        // Lanes are rebuilt every frame, as the host does.
        std::vector<norlo::XrayLaneGroup> groups;
        for (int i = 0; i < static_cast<int>(layout.seats.size()); ++i) {
            groups.push_back({s.renderer->lanes(layout, i), phase, s.renderer->laneShading(layout, i, ink)});
        }
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(scale, scale);
        norlo::XrayLanes::draw(p, groups, s.renderer->fades(layout), ink);
        p.end();
        phase -= 6;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DesktopXrayAir)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
