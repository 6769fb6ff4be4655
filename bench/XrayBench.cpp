// What the laptop X-ray costs per frame at the window's size: a whole frame (still layers redrawn) and
// an air frame (lanes, glow and fades over the cached still layers), as the 20-per-second timeline draws.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/ChassisXrayView.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/LaptopAir.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"
#include "Norlo/GUI/Xray/LaptopStillLayers.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "NorloCore/Spring.h"
#include "bench/XrayMachine.h"

namespace {

using norlo::bench::XrayMachine;
constexpr auto simpleAir = norlo::SheetModel::AirflowMode::simple;

// The laptop's own view at the window's size.
struct Laptop : XrayMachine {
    std::unique_ptr<norlo::InsideMacXray> view;

    explicit Laptop(int fans) : XrayMachine(fans, simpleAir) {
        view = std::make_unique<norlo::InsideMacXray>(*model, *settings, false);
        view->resize(1200, 820);
    }
};

// The chassis host with the neutral renderer, at the overview card's size.
struct NeutralHost : XrayMachine {
    std::unique_ptr<norlo::ChassisXrayView> view;

    explicit NeutralHost(int fans) : XrayMachine(fans, simpleAir) {
        view =
            std::make_unique<norlo::ChassisXrayView>(*model, *settings, norlo::NeutralXray::shared(), false);
        view->resize(1100, 572);
    }
};

void BM_LaptopXrayAirFrame(benchmark::State& state) {
    Laptop laptop(static_cast<int>(state.range(0)));
    QImage image(1200, 820, QImage::Format_ARGB32_Premultiplied);
    laptop.view->render(&image); // the still layers once
    for (auto _ : state) {
        laptop.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LaptopXrayAirFrame)
    ->Arg(2)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LaptopXrayFullFrame(benchmark::State& state) {
    Laptop laptop(2);
    QImage image(1200, 820, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        laptop.view->setLightScheme(false); // marks the still layers for a redraw
        laptop.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LaptopXrayFullFrame)->Unit(benchmark::kMillisecond);

// The laptop's still layers brought up to date for a new temperature, as the view does several times a
// second while the display glides: drawn again whole (0, 2); for a tenth up and back, which moves the
// printed figures and hardly a colour, the changed figures alone (1, 3); for a degree up and back, which
// moves the colours too, the heat's parts over the kept picture of the case and the pipe (4, 5). With
// Off's resting blades among the seats' parts (0, 1, 4) and without them, as in Simple (2, 3, 5).
void BM_LaptopStillNewTemperature(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool whole = kind == 0 || kind == 2;
    const bool resting = kind < 2 || kind == 4;
    const norlo::LaptopStillLayers::Canvas canvas{QSize(1136, 715), 1, QPointF(0, 0), 1136.0 / 1000};
    norlo::LaptopStillLayers still;
    norlo::LaptopScene scene;
    scene.fanCount = 2;
    scene.temperature = 61.3;
    const QFont font;
    still.render(canvas, scene, resting, font);
    double step = kind >= 4 ? 1 : 0.1;
    for (auto _ : state) {
        scene.temperature += step;
        step = -step; // up and back: each a new printed figure
        benchmark::DoNotOptimize(still.render(canvas, scene, resting, font, whole));
    }
}
BENCHMARK(BM_LaptopStillNewTemperature)
    ->DenseRange(0, 5)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Twenty seconds of the display gliding between readings a second apart, as the model's display spring
// moves it (a step every 0.1 s), with the still layers brought up to date at each step where they no
// longer show it, in parts: CPU for the twenty seconds, and how often the picture was drawn a second.
void BM_LaptopStillGlide(benchmark::State& state) {
    constexpr double seconds = 20;
    constexpr double frame = 0.1;    // the model's display step
    constexpr double response = 0.4; // and its temperature spring's
    const norlo::LaptopStillLayers::Canvas canvas{QSize(1136, 715), 1, QPointF(0, 0), 1136.0 / 1000};
    // Readings wandering about 62 °C by up to a degree a second, the same each run.
    std::vector<double> readings;
    std::mt19937 random(7); // NOLINT(bugprone-random-generator-seed): the same readings each run
    std::uniform_real_distribution<double> wander(-1.0, 1.0);
    double reading = 62;
    for (int i = 0; i < static_cast<int>(seconds); ++i) {
        reading += wander(random) - 0.1 * (reading - 62);
        readings.push_back(reading);
    }
    const QFont font;
    long long redraws = 0;
    for (auto _ : state) {
        norlo::LaptopStillLayers still;
        norlo::LaptopScene scene;
        scene.fanCount = 2;
        scene.temperature = 62;
        still.render(canvas, scene, true, font);
        norlo::Spring spring{62, 0};
        for (int step = 0; step < static_cast<int>(seconds / frame); ++step) {
            scene.temperature =
                spring.step(readings[static_cast<std::size_t>(step * frame)], frame, response, 1);
            if (!still.upToDate(canvas, scene, true)) {
                benchmark::DoNotOptimize(still.render(canvas, scene, true, font));
                ++redraws;
            }
        }
    }
    state.counters["redraws/s"] =
        benchmark::Counter(static_cast<double>(redraws) / seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LaptopStillGlide)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LaptopLanesOnly(benchmark::State& state) {
    QImage image(1200, 756, QImage::Format_ARGB32_Premultiplied);
    const norlo::AirflowFrame motion{-120, -90, -60};
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(1.2, 1.2);
        norlo::LaptopLanes::draw(p, 2, motion, norlo::XrayInk::dark());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LaptopLanesOnly)->Unit(benchmark::kMillisecond);

// One frame of the host with its still layers cached: air, plates and the cached layers composed. (A
// render with the air timer stopped, so the air is painted in place, as it was before the running host
// drew its air on the pool.)
void BM_ChassisHostAirFrame(benchmark::State& state) {
    NeutralHost host(static_cast<int>(state.range(0)));
    QImage image(1100, 572, QImage::Format_ARGB32_Premultiplied);
    host.view->render(&image); // the still layers once
    for (auto _ : state) {
        host.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChassisHostAirFrame)->Arg(4)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// A frame that redraws the still layers too (a scheme change, the end of a flight).
void BM_ChassisHostFullFrame(benchmark::State& state) {
    NeutralHost host(4);
    QImage image(1100, 572, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        host.view->setLightScheme(false);
        host.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChassisHostFullFrame)->Unit(benchmark::kMillisecond);

// A frame while a fan is inspected: the stack composed offscreen and greyed.
void BM_ChassisHostInspectedFrame(benchmark::State& state) {
    NeutralHost host(4);
    host.view->inspect(1);
    QImage image(1100, 572, QImage::Format_ARGB32_Premultiplied);
    host.view->render(&image);
    for (auto _ : state) {
        host.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChassisHostInspectedFrame)->Unit(benchmark::kMillisecond);

} // namespace

// One air frame of Simple (two fans, 1200 × 820) drawn as an image: on the main thread, and on the
// shared thread pool as the running view draws it. Compare the CPU columns.
namespace {
norlo::LaptopAirInputs laptopAirFrame() {
    norlo::LaptopAirInputs in;
    in.size = QSize(1200, 820);
    in.fanCount = 2;
    in.motion = norlo::AirflowFrame{-120, -90, -60};
    in.blades = true;
    return in;
}
} // namespace

void BM_LaptopAirImageOnMain(benchmark::State& state) {
    const auto in = laptopAirFrame();
    for (auto _ : state) {
        QImage image = norlo::LaptopAir::render(in);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LaptopAirImageOnMain)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LaptopAirImageOnPool(benchmark::State& state) {
    const auto in = laptopAirFrame();
    for (auto _ : state) {
        QThreadPool::globalInstance()->start([&in] {
            QImage image = norlo::LaptopAir::render(in);
            benchmark::DoNotOptimize(image.constBits());
        });
        QThreadPool::globalInstance()->waitForDone();
    }
}
BENCHMARK(BM_LaptopAirImageOnPool)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// One air frame of the chassis host (neutral renderer, four fans, 1100 × 572) drawn as an image: on the
// main thread, and on the shared thread pool as the running host draws it. Compare the CPU columns.
namespace {
norlo::ChassisAirInputs chassisAirFrame() {
    const norlo::ChassisRenderer& renderer = norlo::NeutralXray::shared();
    norlo::ChassisAirInputs in;
    in.size = QSize(1100, 572);
    in.layout = renderer.layout(4);
    in.motion = norlo::AirflowFrame{-120, -90, -60};
    in.lanes = true;
    in.blades = true;
    in.ink = &norlo::XrayInk::of(false);
    in.groups = norlo::ChassisXrayRules::laneGroups(renderer, in.layout, in.motion, *in.ink);
    in.fades = renderer.fades(in.layout);
    return in;
}
} // namespace

void BM_ChassisAirImageOnMain(benchmark::State& state) {
    const auto in = chassisAirFrame();
    for (auto _ : state) {
        QImage image = norlo::ChassisAir::render(in);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChassisAirImageOnMain)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ChassisAirImageOnPool(benchmark::State& state) {
    const auto in = chassisAirFrame();
    for (auto _ : state) {
        QThreadPool::globalInstance()->start([&in] {
            QImage image = norlo::ChassisAir::render(in);
            benchmark::DoNotOptimize(image.constBits());
        });
        QThreadPool::globalInstance()->waitForDone();
    }
}
BENCHMARK(BM_ChassisAirImageOnPool)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
