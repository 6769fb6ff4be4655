// The sensors screen's value column at a new reading: every row of a card prints a new figure, and its
// lines are painted again (the widgets beneath them as Qt repaints them, into an image here); and a card
// whose row changes colour, rendered whole (its picture copied, the row's tile drawn again).

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>

#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Sensors/SensorsWindowScreen.h"
#include "bench/DenseMachine.h"

namespace {

using namespace norlo;

// Shown and laid out, the figures printed at once.
struct SensorsPage : ReduceMotionOverride, bench::DenseMachine {
    ScreenEnvironment environment;
    std::unique_ptr<SensorsWindowScreen> screen;
    std::vector<SensorReading> readings;
    QImage image; // what a card is drawn into

    SensorsPage() : ReduceMotionOverride(true), DenseMachine("norlo-bench-sensors") {
        screen = std::make_unique<SensorsWindowScreen>(*model, *settings, environment);
        // Five readings of one group, all shown.
        for (int i = 0; i < 5; ++i) {
            readings.push_back({"CPU Performance Core " + std::to_string(i + 1),
                                "Tp" + std::to_string(i) + "a", 60.0 + i, true});
        }
        model->sensorsFeed().update(readings, {});
        screen->resize(900, 800);
        screen->show();
        QCoreApplication::processEvents();
    }
};

// The page's CPU card, its picture made the card's size; null, the benchmark skipped, without one.
SensorCard* cpuCard(SensorsPage& page, benchmark::State& state) {
    SensorCard* card = page.screen->card(SensorGroup::cpu);
    if (card == nullptr) {
        state.SkipWithError("no card");
        return nullptr;
    }
    page.image = QImage(card->size(), QImage::Format_ARGB32_Premultiplied);
    page.image.fill(Qt::black);
    return card;
}

// A reading that changes every row's figure, then the repaint of their lines (each figure at rest).
void BM_SensorCardNewFigures(benchmark::State& state) {
    SensorsPage page;
    SensorCard* card = cpuCard(page, state);
    if (card == nullptr) {
        return;
    }
    QRegion lines;
    for (int i = 0; i < card->accessibleReadoutCount(); ++i) {
        const QRect row = card->rowRect(std::size_t(i)).toAlignedRect();
        lines += QRect(row.right() - 100, row.top() + 12, 100, row.height() - 24);
    }
    double step = 0;
    for (auto _ : state) {
        step = step > 5 ? 0 : step + 0.1;
        for (std::size_t i = 0; i < page.readings.size(); ++i) {
            page.readings[i].temp = 60.0 + double(i) + step;
        }
        page.model->sensorsFeed().update(page.readings, {});
        QPainter painter(&page.image);
        card->render(&painter, lines.boundingRect().topLeft(), lines);
    }
}
BENCHMARK(BM_SensorCardNewFigures)->Unit(benchmark::kMicrosecond);

// A reading that takes one row of a five-row card across a colour threshold and back: the row's tile is drawn
// again each time over the card's picture, which shows no reading's colour and is only copied.
void BM_SensorCardNewColour(benchmark::State& state) {
    SensorsPage page;
    SensorCard* card = cpuCard(page, state);
    if (card == nullptr) {
        return;
    }
    bool hot = false;
    for (auto _ : state) {
        hot = !hot;
        page.readings[0].temp = hot ? 99.0 : 60.0;
        page.model->sensorsFeed().update(page.readings, {});
        QPainter painter(&page.image);
        card->render(&painter);
    }
}
BENCHMARK(BM_SensorCardNewColour)->Unit(benchmark::kMicrosecond);

} // namespace
