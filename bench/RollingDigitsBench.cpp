// One frame of rolling digits: a figure half-way through its roll ("66.7°C" to "66.8°C", two characters
// moving, five standing), drawn into an image, beside the same figure at rest (plain text), and the first
// frame of a new reading's roll (its set-up: where each character of the old and new text stands), a
// section header's figure through a whole roll, and a beat of a roll shown in a window of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"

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

// A window for a roll's frames that takes them and puts them nowhere (what a beat costs before the X
// server).
class TakenFrames : public norlo::X11FrameWindow {
public:
    explicit TakenFrames(QWidget* owner) : X11FrameWindow(owner) {}
    bool show(const QImage& frame, QPoint, bool) override {
        benchmark::DoNotOptimize(frame.constBits());
        shown_ = true;
        return true;
    }
    void hide() override { shown_ = false; }
    bool isShown() const override { return shown_; }

private:
    bool shown_ = false;
};

// A sensor row's figure over a card's fill and a rule, on a window's background, its roll's frames shown
// in a window of its own.
struct WindowedFigure {
    struct Row : QWidget {
        norlo::RollingFigures* figures = new norlo::RollingFigures(this);
        bool clipsPainter = false; // its frames cannot be drawn over a place drawn once
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 250, 248));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            p.fillRect(QRect(8, height() - 2, width() - 16, 1), QColor(220, 220, 216));
            p.setFont(norlo::Fonts::number(13, QFont::Medium));
            p.setPen(QColor(20, 20, 20));
            if (clipsPainter) {
                p.setClipRect(rect());
            }
            figures->paint(p, 0, QRectF(12, 0, width() - 24.0, height()), Qt::AlignVCenter | Qt::AlignRight,
                           figures->text(0));
        }
    };
    norlo::ReduceMotionOverride motion{false};
    QWidget window;
    Row* row = new Row;
    double now = 100;

    explicit WindowedFigure(bool clipsPainter) {
        window.resize(360, 80);
        window.setAutoFillBackground(true);
        row->setParent(&window);
        row->setGeometry(20, 20, 320, 36);
        row->clipsPainter = clipsPainter;
        row->figures->setClock([this] { return now; });
        row->figures->setWindowMaker([](QWidget* owner) { return new TakenFrames(owner); });
        row->figures->setText(0, "66.7\u00B0C");
        window.show();
        QApplication::processEvents();
    }
};

// A beat of a roll well under way, its place drawn: over the place drawn once, or (the owner's painter
// clipped) the whole place drawn at each beat.
void rollBeat(benchmark::State& state, bool clipsPainter) {
    WindowedFigure bench(clipsPainter);
    bench.row->figures->setText(0, "66.8\u00B0C");
    bench.now += norlo::RollingFigures::defaultSeconds / 4;
    bench.row->figures->tick();
    for (auto _ : state) {
        bench.row->figures->tick();
    }
    state.counters["rolling"] = bench.row->figures->isRolling() ? 1 : 0;
}

void BM_RollBeatOverItsPlace(benchmark::State& state) {
    rollBeat(state, false);
}
BENCHMARK(BM_RollBeatOverItsPlace)->Unit(benchmark::kMicrosecond);

void BM_RollBeatWholePlace(benchmark::State& state) {
    rollBeat(state, true);
}
BENCHMARK(BM_RollBeatWholePlace)->Unit(benchmark::kMicrosecond);

// A whole roll's beats from the reading's change to the figure at rest, as a sensor row rolls once a
// second: over its place (the first beat draws the place twice) or the whole place at each beat.
void rollAllBeats(benchmark::State& state, bool clipsPainter) {
    WindowedFigure bench(clipsPainter);
    qsizetype next = 0;
    for (auto _ : state) {
        bench.now += 1;
        bench.row->figures->setText(0, wanderingReadings[next]);
        next = (next + 1) % wanderingReadings.size();
        while (bench.row->figures->isTicking()) {
            bench.now += 1.0 / 30;
            bench.row->figures->tick();
        }
    }
}

void BM_RollAllBeatsOverItsPlace(benchmark::State& state) {
    rollAllBeats(state, false);
}
BENCHMARK(BM_RollAllBeatsOverItsPlace)->Unit(benchmark::kMicrosecond);

void BM_RollAllBeatsWholePlace(benchmark::State& state) {
    rollAllBeats(state, true);
}
BENCHMARK(BM_RollAllBeatsWholePlace)->Unit(benchmark::kMicrosecond);

} // namespace
