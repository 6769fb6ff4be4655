// One frame of the history screen over a full day of samples with six custom charts, on the 24-hour
// range: the repaint every refresh tick does, and the rebuild the model's once-a-second publication adds.

#include <cmath>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/History/TracePicture.h"
#include "bench/DenseMachine.h"

namespace {

using namespace norlo;

struct DayOfHistory : bench::DenseMachine {
    std::unique_ptr<HistoryScreen> screen;

    DayOfHistory() : DenseMachine("norlo-bench-history") {
        constexpr int day = 86400;
        HistoryBuffers history;
        for (int i = 0; i < day; ++i) {
            const double t = 60 + 12 * std::sin(i / 900.0) + (i % 7) * 0.3;
            history.append(t, 2000 + 900 * std::sin(i / 1300.0), 18 + 0.42 * (t - 62), t - 9, double(i));
        }
        model->setHistory(history);

        std::vector<std::string> keys;
        for (const auto& reading : model->service().sensors()) {
            keys.push_back(reading.key);
        }
        std::vector<CustomChart> charts;
        std::vector<std::pair<CustomChart, std::vector<double>>> seeds;
        for (int c = 0; c < 6; ++c) {
            std::vector<std::string> chosen;
            for (std::size_t k = 0; k < keys.size() && chosen.size() < 4; k += 1 + std::size_t(c)) {
                chosen.push_back(keys[k]);
            }
            CustomChart chart(Uuid::random(), "", chosen, ChartReadings::allCases[std::size_t(c) % 4], c);
            std::vector<double> series(day);
            for (int i = 0; i < day; ++i) {
                series[std::size_t(i)] = 50 + c * 3 + 8 * std::sin(i / (600.0 + c * 50));
            }
            charts.push_back(chart);
            seeds.emplace_back(chart, std::move(series));
        }
        settings->setCustomCharts(charts);
        model->seedChartSeries(seeds);
        screen = std::make_unique<HistoryScreen>(*model, Theme::dark(), HistoryRange::day, settings.get());
        screen->resize(940, 1600);
        screen->resize(940, screen->sizeHint().height());
    }
};

void paintOnce(HistoryScreen& screen, QImage& image) {
    QPainter painter(&image);
    screen.render(&painter);
}

QImage frameImage(const QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

// A refresh tick: the phase moves and every card repaints its plot (the whole screen here).
void BM_HistoryDayRepaint(benchmark::State& state) {
    DayOfHistory fixture;
    QImage image = frameImage(*fixture.screen);
    for (auto _ : state) {
        paintOnce(*fixture.screen, image);
    }
}
BENCHMARK(BM_HistoryDayRepaint)->Unit(benchmark::kMillisecond);

// What one refresh tick repaints: the plot of every card (the phase moved), nothing else.
void BM_HistoryDayTick(benchmark::State& state) {
    DayOfHistory fixture;
    QImage image = frameImage(*fixture.screen);
    std::vector<QRect> plots;
    for (HistoryChartCard* card : fixture.screen->grid()->cardsInOrder()) {
        plots.push_back(card->plotRect()
                            .translated(card->mapTo(fixture.screen.get(), QPoint(0, 0)))
                            .toAlignedRect()
                            .adjusted(-2, -2, 2, 2));
    }
    double now = fixture.model->clock().now();
    for (auto _ : state) {
        now += 1.0 / 30;
        fixture.screen->grid()->setNow(now);
        QPainter painter(&image);
        // One rectangle at a time, as each card asks for its own plot to be repainted.
        for (const QRect& plot : plots) {
            fixture.screen->render(&painter, plot.topLeft(), QRegion(plot));
        }
    }
}
BENCHMARK(BM_HistoryDayTick)->Unit(benchmark::kMillisecond);

// A new sample: the specs are rebuilt from a day of buffers and six aggregates, then the screen repaints.
void BM_HistoryDayRebuildAndRepaint(benchmark::State& state) {
    DayOfHistory fixture;
    QImage image = frameImage(*fixture.screen);
    for (auto _ : state) {
        fixture.screen->rebuild();
        paintOnce(*fixture.screen, image);
    }
}
BENCHMARK(BM_HistoryDayRebuildAndRepaint)->Unit(benchmark::kMillisecond);

// One chart's trace moved on by a sample (a card 402.7 × 112 points at a pixel scale of 1): the picture
// moved left and its two ends drawn again, as each new sample a second does.
void BM_TracePictureMove(benchmark::State& state) {
    auto key = [](int first) {
        std::vector<double> values;
        for (int i = first; i < first + 61; ++i) {
            values.push_back(50 + 8 * std::sin(i * 0.37) + 3 * std::sin(i * 1.9));
        }
        return TracePicture::Key{std::move(values),    30,    70, QSizeF(402.7, 112),
                                 QColor(10, 132, 255), false, 1};
    };
    const TracePicture::Draw draw = [](QPainter& p, const TracePicture::Key& k) {
        TracePicture::drawSeries(p, k);
    };
    TracePicture picture;
    int first = 0;
    picture.update(key(first), draw);
    for (auto _ : state) {
        picture.update(key(++first), draw);
        benchmark::DoNotOptimize(picture.image().constBits());
    }
    state.counters["moved"] = double(picture.moves()) / double(first);
}
BENCHMARK(BM_TracePictureMove)->Unit(benchmark::kMicrosecond);

} // namespace
