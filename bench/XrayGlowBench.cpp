// The moving lanes' glow, step by step, as a frame of the overview's Simple air works it for one seat at the
// size the 1200 × 820 window gives it (the glow's layer at half the lanes' pixels): the seat's dashes'
// coverage blurred, the blurred coverage tinted with the seat's shading, and the layer scaled up onto the
// frame's pixels (one seat's stretch onto a clear frame, and the two seats' onto a frame left from an
// earlier one, which the scale writes whole, as the window's frames are written). A window a little smaller
// (the compact one) lays the glow at the lanes' own pixels: the same layer written unscaled.
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"

namespace {

// The glow's layer and one seat's stretch of it, in the layer's pixels.
constexpr int layerWidth = 440;
constexpr int layerHeight = 300;
const QRect seatStretch(20, 16, 260, 240);
// The other seat's, overlapping the first's as the two fans' glows do.
const QRect otherStretch = seatStretch.translated(160, 44);
// The dark printing's glow at this size, in the layer's pixels.
constexpr double sigma = 3.4;
constexpr double glowOpacity = 0.34;

struct GlowScene {
    QImage cover{layerWidth, layerHeight, QImage::Format_Alpha8};
    QImage shade{layerWidth, layerHeight, QImage::Format_ARGB32_Premultiplied};
    QImage layer{layerWidth, layerHeight, QImage::Format_ARGB32_Premultiplied};
    QImage frame{layerWidth * 2, layerHeight * 2, QImage::Format_ARGB32_Premultiplied};
    std::vector<uchar> blurred;

    GlowScene() {
        cover.fill(0);
        {
            // Five dashed lanes curving through the seat's stretch.
            QPainter p(&cover);
            p.setRenderHint(QPainter::Antialiasing, true);
            for (int k = 0; k < 5; ++k) {
                QPainterPath lane(QPointF(30, 30 + (k * 40)));
                lane.cubicTo(QPointF(120, 10 + (k * 30)), QPointF(180, 240 - (k * 20)),
                             QPointF(270, 60 + (k * 35)));
                QPen pen(Qt::white, 6 + k);
                pen.setDashPattern({30.0 / (6 + k), 70.0 / (6 + k)});
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                p.drawPath(lane);
            }
        }
        QLinearGradient g(0, 0, layerWidth, layerHeight);
        g.setColorAt(0, QColor(80, 190, 255, 230));
        g.setColorAt(1, QColor(255, 120, 60, 160));
        shade.fill(Qt::transparent);
        QPainter(&shade).fillRect(shade.rect(), g);
        layer.fill(Qt::transparent);
        frame.fill(Qt::transparent);
        norlo::Blur::blurCoverage(cover.constScanLine(seatStretch.y()) + seatStretch.x(),
                                  cover.bytesPerLine(), seatStretch.width(), seatStretch.height(), sigma,
                                  blurred);
    }

    void tint(QRect stretch = seatStretch) {
        const auto w = static_cast<std::size_t>(stretch.width());
        for (int y = 0; y < stretch.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(shade.constScanLine(stretch.y() + y)) + stretch.x();
            auto* o = reinterpret_cast<QRgb*>(layer.scanLine(stretch.y() + y)) + stretch.x();
            norlo::XrayCoverage::addTinted(o, s, blurred.data() + (w * static_cast<std::size_t>(y)),
                                           stretch.width());
        }
    }
};

enum class GlowStep : int {
    blur,
    tint,
    scale,
    scaleTwoSeats,
    unscaledTwoSeats,
    thriceTwoSeats,
    fourTimesTwoSeats,
    fiveTimesTwoSeats
};

void BM_XrayGlowStep(benchmark::State& state) {
    const auto step = static_cast<GlowStep>(state.range(0));
    GlowScene scene;
    scene.tint();
    // The dark printing's glow at two device pixels a point is scaled five times.
    const int scale = step == GlowStep::thriceTwoSeats      ? 3
                      : step == GlowStep::fourTimesTwoSeats ? 4
                      : step == GlowStep::fiveTimesTwoSeats ? 5
                                                            : 1;
    if (scale > 1) {
        scene.frame = QImage(layerWidth * scale, layerHeight * scale, QImage::Format_ARGB32_Premultiplied);
    }
    if (step == GlowStep::scaleTwoSeats || step == GlowStep::unscaledTwoSeats || scale > 1) {
        scene.tint(otherStretch);
        // Left from an earlier frame: the scale writes every pixel its layer covers.
        scene.frame.fill(0x40302010);
    }
    for (auto _ : state) {
        switch (step) {
        case GlowStep::blur:
            norlo::Blur::blurCoverage(scene.cover.constScanLine(seatStretch.y()) + seatStretch.x(),
                                      scene.cover.bytesPerLine(), seatStretch.width(), seatStretch.height(),
                                      sigma, scene.blurred);
            benchmark::DoNotOptimize(scene.blurred.data());
            break;
        case GlowStep::tint:
            // Added over the last pass's pixels: the sums held at 255 cost what they do over clear ones.
            scene.tint();
            benchmark::DoNotOptimize(scene.layer.constBits());
            break;
        case GlowStep::scale:
            norlo::GlowLayer::scaleOntoClear(scene.layer, scene.frame, QPoint(0, 0), 2, glowOpacity,
                                             seatStretch, true);
            benchmark::DoNotOptimize(scene.frame.constBits());
            break;
        case GlowStep::scaleTwoSeats:
            norlo::GlowLayer::scaleOntoClear(scene.layer, scene.frame, QPoint(0, 0), 2, glowOpacity,
                                             seatStretch | otherStretch, true);
            benchmark::DoNotOptimize(scene.frame.constBits());
            break;
        case GlowStep::unscaledTwoSeats:
        case GlowStep::thriceTwoSeats:
        case GlowStep::fourTimesTwoSeats:
        case GlowStep::fiveTimesTwoSeats:
            norlo::GlowLayer::scaleOntoClear(scene.layer, scene.frame, QPoint(0, 0), scale, glowOpacity,
                                             seatStretch | otherStretch, true);
            benchmark::DoNotOptimize(scene.frame.constBits());
            break;
        }
    }
    state.SetLabel(step == GlowStep::blur                ? "blur"
                   : step == GlowStep::tint              ? "tint"
                   : step == GlowStep::scale             ? "scale"
                   : step == GlowStep::scaleTwoSeats     ? "scale, two seats"
                   : step == GlowStep::unscaledTwoSeats  ? "unscaled, two seats"
                   : step == GlowStep::thriceTwoSeats    ? "three times, two seats"
                   : step == GlowStep::fourTimesTwoSeats ? "four times, two seats"
                                                         : "five times, two seats");
}
BENCHMARK(BM_XrayGlowStep)
    ->Arg(int(GlowStep::blur))
    ->Arg(int(GlowStep::tint))
    ->Arg(int(GlowStep::scale))
    ->Arg(int(GlowStep::scaleTwoSeats))
    ->Arg(int(GlowStep::unscaledTwoSeats))
    ->Arg(int(GlowStep::thriceTwoSeats))
    ->Arg(int(GlowStep::fourTimesTwoSeats))
    ->Arg(int(GlowStep::fiveTimesTwoSeats))
    ->Unit(benchmark::kMicrosecond);

} // namespace
