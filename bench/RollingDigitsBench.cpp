// One frame of rolling digits: a figure half-way through its roll ("66.7°C" to "66.8°C", two characters
// moving, five standing), drawn into an image, beside the same figure at rest (plain text), and the first
// frame of a new reading's roll (its set-up: where each character of the old and new text stands), and a
// section header's figure through a whole roll.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/RollingDigits.h"

namespace {

// One figure on a hidden owner, drawn with the font and place a sensor row gives it.
struct FigureBench {
    norlo::ReduceMotionOverride motion{false};
    QWidget owner;
    double now = 0;
    norlo::RollingFigures figures{&owner};
    QImage image{200, 40, QImage::Format_ARGB32_Premultiplied};
    QFont font = norlo::Fonts::number(13, QFont::Medium);

    FigureBench() {
        owner.setAttribute(Qt::WA_DontShowOnScreen);
        owner.resize(200, 40);
        owner.show();
        figures.setClock([this] { return now; });
        image.fill(Qt::white);
    }

    void paint() {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.setRenderHint(QPainter::Antialiasing);
        figures.paint(p, 0, QRectF(10, 0, 120, 40), Qt::AlignVCenter | Qt::AlignRight, figures.text(0));
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
};

void rollingFigureFrame(benchmark::State& state, bool rolling) {
    FigureBench bench;
    bench.figures.setText(0, "66.7\u00B0C");
    if (rolling) {
        bench.figures.setText(0, "66.8\u00B0C");
        bench.now = norlo::RollingFigures::defaultSeconds / 2;
    }
    for (auto _ : state) {
        bench.paint();
    }
}

void BM_RollingFigureFrame(benchmark::State& state) {
    rollingFigureFrame(state, true);
}
BENCHMARK(BM_RollingFigureFrame)->Unit(benchmark::kMicrosecond);

void BM_RestingFigureFrame(benchmark::State& state) {
    rollingFigureFrame(state, false);
}
BENCHMARK(BM_RestingFigureFrame)->Unit(benchmark::kMicrosecond);

// Each iteration a new reading rolls in and its first frame is drawn, as a sensor row does once a second;
// the readings wander over a few tenths of a degree, so their texts recur.
const QStringList wanderingReadings = {"66.7\u00B0C", "66.8\u00B0C", "66.9\u00B0C", "67.0\u00B0C",
                                       "67.1\u00B0C", "66.9\u00B0C", "66.6\u00B0C", "66.4\u00B0C",
                                       "66.5\u00B0C", "66.8\u00B0C"};

// `frames` frames of each roll from its start (1: the first alone), the last at rest when `frames` > 9.
void rollFrames(benchmark::State& state, const QString& prefix, const QFont& font, int frames) {
    FigureBench bench;
    bench.font = font;
    bench.figures.setText(0, prefix + wanderingReadings.back());
    qsizetype next = 0;
    for (auto _ : state) {
        bench.now += 1;
        bench.figures.setText(0, prefix + wanderingReadings[next]);
        next = (next + 1) % wanderingReadings.size();
        for (int frame = 0; frame < frames; ++frame) {
            bench.paint();
            bench.now += 1.0 / 30;
        }
    }
}

void BM_RollStartFrame(benchmark::State& state) {
    rollFrames(state, "", norlo::Fonts::number(13, QFont::Medium), 1);
}
BENCHMARK(BM_RollStartFrame)->Unit(benchmark::kMicrosecond);

// A section header's figure, the whole roll: its first frame, eight more and the figure at rest.
void BM_HeaderRollAllFrames(benchmark::State& state) {
    rollFrames(state, "hottest ", norlo::Fonts::number(11), 10);
}
BENCHMARK(BM_HeaderRollAllFrames)->Unit(benchmark::kMicrosecond);

// A roll's set-up with every text and prefix laid out afresh (what each new reading cost when nothing
// measured was kept), for comparison with the set-up inside the frame above.
void BM_RollPartsLaidOutAfresh(benchmark::State& state) {
    const QFontMetricsF metrics(norlo::Fonts::number(13, QFont::Medium));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            norlo::rollParts("66.7\u00B0C", "66.8\u00B0C", metrics, Qt::AlignRight | Qt::AlignVCenter));
    }
}
BENCHMARK(BM_RollPartsLaidOutAfresh)->Unit(benchmark::kMicrosecond);

} // namespace
