// What one frame of the overview's X-ray costs, per chassis family, at the size the 1200 × 820 window gives
// the drawing (880 points wide): an air frame of the Simple mode drawn straight (on the shared thread pool,
// CPU of every thread counted), the same from stored dash pictures (as the views draw it while the air
// runs), the fans' plates over it, and a repaint of the view when nothing moves (the still layers cached;
// X-ray Off), as the model's readings step.
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/LaptopAir.h"
#include "Norlo/GUI/Xray/MiniSectionXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "Norlo/GUI/Xray/XraySaturation.h"
#include "NorloCore/ChassisLayout.h"
#include "bench/StoredAir.h"
#include "bench/XrayMachine.h"

namespace {

constexpr int viewWidth = 880;

struct Family {
    const char* name;
    const norlo::ChassisRenderer* renderer; // none: the laptop's own view
    int fans;
};

const std::array<Family, 5>& families() {
    static const std::array<Family, 5> all{{{"laptop", nullptr, 2},
                                            {"imacChin", &norlo::ChinXray::shared(), 2},
                                            {"miniSection", &norlo::MiniSectionXray::shared(), 1},
                                            {"studioSection", &norlo::StudioSectionXray::shared(), 2},
                                            {"neutral", &norlo::NeutralXray::shared(), 2}}};
    return all;
}

QSize viewSize(const Family& f) {
    const norlo::ChassisLayout layout =
        f.renderer != nullptr ? f.renderer->layout(f.fans) : norlo::ChassisLayout::laptop(f.fans);
    return {viewWidth, static_cast<int>(viewWidth * layout.height / layout.width)};
}

// Runs one frame on the shared thread pool, as the running views draw their air.
template <class Draw> void onPool(const Draw& draw) {
    QThreadPool::globalInstance()->start([&draw] {
        QImage image = draw();
        benchmark::DoNotOptimize(image.constBits());
    });
    QThreadPool::globalInstance()->waitForDone();
}

void BM_XrayAirFrame(benchmark::State& state) {
    const Family& f = families()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(f.name);
    const QSize size = viewSize(f);
    double phase = 0;
    if (f.renderer == nullptr) {
        norlo::LaptopAirInputs in;
        in.size = size;
        in.fanCount = f.fans;
        in.blades = true;
        in.light = true;
        for (auto _ : state) {
            in.motion = norlo::AirflowFrame{phase, phase * 0.9, phase * 0.5};
            onPool([&in] { return norlo::LaptopAir::render(in); });
            phase -= 7;
        }
        return;
    }
    norlo::ChassisAirInputs in;
    in.size = size;
    in.layout = f.renderer->layout(f.fans);
    in.lanes = true;
    in.blades = true;
    in.ink = &norlo::XrayInk::light();
    in.fades = f.renderer->fades(in.layout);
    for (auto _ : state) {
        in.motion = norlo::AirflowFrame{phase, phase * 0.9, phase * 0.5};
        in.groups = norlo::ChassisXrayRules::laneGroups(*f.renderer, in.layout, in.motion, *in.ink);
        onPool([&in] { return norlo::ChassisAir::render(in); });
        phase -= 7;
    }
}
BENCHMARK(BM_XrayAirFrame)
    ->DenseRange(0, 4)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same air frame with its lanes put together from the stored pictures of their dashes (the glow blurred
// from their coverage), into the images of a canvas pool, as the chassis views draw it: on the shared thread
// pool (where Qt's raster engine does not split fills over further threads), all of the pictures drawn once
// before timing starts. The second argument picks the printing: 0 light, 1 dark.
void BM_XrayAirFrameStored(benchmark::State& state) {
    const Family& f = families()[static_cast<std::size_t>(state.range(0))];
    const bool light = state.range(1) == 0;
    state.SetLabel(std::string(f.name) + (light ? " light" : " dark"));
    norlo::bench::StoredAir air(*f.renderer, f.fans, viewSize(f), 1, light);
    // Every dash place of every lane: a longer stretch of phase than the longest period at the slowest of
    // the motion's paces (half the group phase, a lane's speed down to 0.86), in steps under a pixel.
    for (double phase = 0; phase > -400; phase -= 0.5) {
        air.draw(phase);
    }
    double phase = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(air.draw(phase).constBits());
        phase -= 7;
    }
    state.counters["picture MB"] = static_cast<double>(air.in.sprites->bytes()) / (1 << 20);
}
BENCHMARK(BM_XrayAirFrameStored)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The laptop view's air frame with its lanes from the stored pictures, into the images of a canvas pool, as
// the view draws it while the air runs: on the shared thread pool, the pictures drawn once before timing
// starts. The argument picks the printing: 0 light, 1 dark; 2 and 3 the same, each frame after the pause
// between the running view's frames (50 ms), as the running view draws them: its caches then hold little
// of the frame's pictures and layers, and a frame costs some twice as much.
void BM_LaptopXrayAirFrameStored(benchmark::State& state) {
    const Family& f = families()[0];
    const bool light = state.range(0) % 2 == 0;
    const bool paused = state.range(0) >= 2;
    state.SetLabel(std::string(f.name) + (light ? " light" : " dark"));
    norlo::LaptopAirInputs in;
    in.size = viewSize(f);
    in.fanCount = f.fans;
    in.blades = true;
    in.light = light;
    in.sprites = std::make_shared<norlo::XrayLaneSprites>();
    in.canvases = std::make_shared<norlo::XrayCanvasPool>();
    in.groups = norlo::LaptopAir::groups(in);
    in.lanesKey = norlo::XrayLaneSprites::newLanesKey();
    QImage shown; // the frame the view holds while the next is drawn
    auto draw = [&](double phase) {
        in.motion = norlo::AirflowFrame{phase, phase * 0.9, phase * 0.5};
        in.groups[0].phase = in.motion.left;
        in.groups[1].phase = in.motion.right;
        // Waited for with a semaphore: the pool's waitForDone ends its threads, which the views' pool does
        // not.
        QSemaphore done;
        QThreadPool::globalInstance()->start([&] {
            shown = norlo::LaptopAir::render(in);
            done.release();
        });
        done.acquire();
    };
    // Every dash place of every lane, as in BM_XrayAirFrameStored.
    for (double phase = 0; phase > -400; phase -= 0.5) {
        draw(phase);
    }
    double phase = 0;
    for (auto _ : state) {
        if (paused) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            state.ResumeTiming();
        }
        draw(phase);
        benchmark::DoNotOptimize(shown.constBits());
        phase -= 7;
    }
    state.counters["picture MB"] = static_cast<double>(in.sprites->bytes()) / (1 << 20);
}
BENCHMARK(BM_LaptopXrayAirFrameStored)
    ->DenseRange(0, 3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The inspected view's grey: the whole stack (the neutral drawing's size) mixed towards its luma, as each of
// the air's frames is while a fan is inspected.
void BM_XrayInspectionGrey(benchmark::State& state) {
    const QSize size = viewSize(families()[4]);
    QImage stack(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&stack);
    QLinearGradient ramp(0, 0, size.width(), size.height());
    ramp.setColorAt(0, QColor(230, 235, 239));
    ramp.setColorAt(0.5, QColor(60, 130, 190));
    ramp.setColorAt(1, QColor(200, 140, 60));
    p.fillRect(stack.rect(), ramp);
    p.end();
    for (auto _ : state) {
        QImage grey = stack.copy();
        norlo::desaturate(grey, 0.72);
        benchmark::DoNotOptimize(grey.constBits());
    }
}
BENCHMARK(BM_XrayInspectionGrey)->Unit(benchmark::kMicrosecond);

// The fans' plates painted over the air at each of its frames: their pictures whole (0), or only their parts
// that hold anything (1). A small box, a frameless plate and a large box, onto an opaque (RGB32) device.
void BM_XrayPlatesOverFrame(benchmark::State& state) {
    using Seat = norlo::ChassisLayout::Seat;
    using Style = norlo::ChassisLayout::SeatStyle;
    const bool parts = state.range(0) != 0;
    const Seat seats[] = {{{0, 0}, 50, false, Style::disc, 1, 0},
                          {{0, 0}, 112, false, Style::disc, 1, 0},
                          {{0, 0}, 276, false, Style::cutRotor, 5.2, 0}};
    const QPointF centres[] = {{180.4, 200.6}, {480.2, 260.7}, {700.9, 380.3}};
    const norlo::XrayInk& ink = norlo::XrayInk::of(false);
    QImage target(880, 600, QImage::Format_RGB32);
    target.fill(QColor(30, 44, 52));
    std::array<norlo::SeatPlatePicture, 3> plates;
    {
        QPainter p(&target);
        for (std::size_t k = 0; k < plates.size(); ++k) {
            plates[k].paint(p, centres[k], seats[k], 0.83, "Left fan", 2345, ink);
        }
    }
    for (auto _ : state) {
        QPainter p(&target);
        for (std::size_t k = 0; k < plates.size(); ++k) {
            if (parts) {
                plates[k].paint(p, centres[k], seats[k], 0.83, "Left fan", 2345, ink);
            } else {
                p.drawImage(QPointF(plates[k].placedAt()), plates[k].picture());
            }
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(parts ? "parts" : "whole pictures");
}
BENCHMARK(BM_XrayPlatesOverFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The family's view at its size, over a simulated machine in the Off mode.
struct XrayFrameMachine : norlo::bench::XrayMachine {
    std::unique_ptr<QWidget> view;

    explicit XrayFrameMachine(const Family& f) : XrayMachine(f.fans, norlo::SheetModel::AirflowMode::off) {
        if (f.renderer == nullptr) {
            view = std::make_unique<norlo::InsideMacXray>(*model, *settings, true);
        } else {
            view = std::make_unique<norlo::ChassisXrayView>(*model, *settings, *f.renderer, true);
        }
        view->resize(viewSize(f));
    }
};

void BM_XrayStillRepaint(benchmark::State& state) {
    const Family& f = families()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(f.name);
    XrayFrameMachine m(f);
    QImage image(m.view->size(), QImage::Format_ARGB32_Premultiplied);
    m.view->render(&image); // the still layers once
    for (auto _ : state) {
        m.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_XrayStillRepaint)
    ->DenseRange(0, 4)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
