// The central model's per-second work: one control tick, one poll read, the poll's rhythm, and the memory
// a full day of history takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloSMC/SimulatedFanService.h"

namespace {

using norlo::SheetModel;

// Real hardware as the model sees it: two fans, forty sensors, readings that wander a little.
class BenchService : public norlo::FanService {
public:
    BenchService() {
        for (int i = 0; i < 40; ++i) {
            sensors_.push_back(
                {"Sensor " + std::to_string(i), "T" + std::to_string(100 + i), 50.0 + i % 9, true});
        }
    }
    bool isSimulated() const override { return false; }
    std::vector<norlo::FanInfo> fans() const override {
        return {{0, "Left fan", "F0Ac", 1200, 6200}, {1, "Right fan", "F1Ac", 1200, 6200}};
    }
    std::string sensorName() const override { return "CPU die average"; }
    std::optional<double> readRPM(int fanIndex) override { return 2400 + 13 * ((step_ + fanIndex) % 7); }
    std::optional<double> readTemperature() override { return 64 + (++step_ % 11) * 0.7; }
    std::vector<norlo::SensorReading> sensors() override {
        for (auto& s : sensors_) {
            s.temp = 50 + (step_ % 13) * 0.3;
        }
        return sensors_;
    }
    void setTarget(int, double) override {}
    void setAuto(int) override {}

private:
    long step_ = 0;
    std::vector<norlo::SensorReading> sensors_;
};

struct BenchModel {
    norlo::UserDefaults defaults;
    norlo::AppEvents events;
    std::unique_ptr<norlo::AppSettings> settings;
    std::filesystem::path folder;
    std::unique_ptr<SheetModel> model;

    BenchModel(std::shared_ptr<norlo::FanService> service, bool withCharts,
               norlo::UserDefaults* savedConfig = nullptr) {
        norlo::AppSettings::Platform platform;
        platform.events = &events;
        platform.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        platform.usesUSMeasurementSystem = [] { return false; };
        settings = std::make_unique<norlo::AppSettings>(defaults, platform);
        if (withCharts) {
            // Six charts of up to eight sensors: the most the history screen allows.
            std::vector<norlo::CustomChart> charts;
            for (int c = 0; c < 6; ++c) {
                std::vector<std::string> keys;
                for (int k = 0; k < 8; ++k) {
                    keys.push_back("T" + std::to_string(100 + (c * 5 + k) % 40));
                }
                charts.emplace_back(norlo::Uuid::random(), "", keys, norlo::ChartReading::average, c);
            }
            settings->setCustomCharts(charts);
        }
        char pattern[] = "/tmp/norlo-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        norlo::SheetModelEnvironment env;
        env.settings = settings.get();
        env.savedConfig = savedConfig ? savedConfig : &defaults;
        env.events = &events;
        env.helperStatus = [] { return norlo::HelperStatus::current; };
        env.isRoot = [] { return false; };
        env.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        env.historyStore = norlo::HistoryStore(folder / "Norlo");
        env.randomSeed = 1;
        model = std::make_unique<SheetModel>(std::move(service), env);
        model->setGlobalMode(SheetModel::Mode::sensor);
    }
    ~BenchModel() {
        model.reset();
        std::filesystem::remove_all(folder);
    }
};

// One control tick (with its poll read from a service that answers at once): 2 fans in sensor mode,
// 40 sensors; the second case also records six custom charts of eight sensors.
void BM_ControlTick(benchmark::State& state) {
    BenchModel bench(std::make_shared<BenchService>(), state.range(0) != 0);
    for (auto _ : state) {
        bench.model->refreshOnce();
    }
    state.SetLabel(state.range(0) ? "6 custom charts" : "no custom charts");
}
BENCHMARK(BM_ControlTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One poll's reads of the simulated machine with its dense sensor list (39 sensors), as the poll queue
// makes them.
void BM_PollReadSimulated(benchmark::State& state) {
    norlo::SimulatedFanService machine(2, true);
    const auto fans = machine.fans();
    const std::vector<double> fallback(fans.size(), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SheetModel::readSnapshot(machine, fans.front().index, fans, fallback));
    }
}
BENCHMARK(BM_PollReadSimulated)->Unit(benchmark::kMicrosecond);

// The poll's rhythm on the real clock, the model started as the application starts it: how many polls
// a second reach the main thread when a read answers at once (one a second) and when each read takes
// 1.5 s (the beats a read covers are dropped: one poll every 2 s, not one every 1.5 s). Arg: the read's
// time in milliseconds. The counter is polls a second over the six polls after the first.
class SlowService : public BenchService {
public:
    explicit SlowService(int readMs) : readMs_(readMs) {}
    std::optional<double> readTemperature() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(readMs_));
        return BenchService::readTemperature();
    }

private:
    int readMs_;
};

void BM_PollRhythm(benchmark::State& state) {
    const int readMs = static_cast<int>(state.range(0));
    double pollsPerSecond = 0;
    for (auto _ : state) {
        BenchModel bench(std::make_shared<SlowService>(readMs), false);
        SheetModel& model = *bench.model;
        model.start();
        const auto polled = [&](std::int64_t count) {
            while (model.pollCounter() < count) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            return std::chrono::steady_clock::now();
        };
        const auto first = polled(1);
        const auto seventh = polled(7);
        pollsPerSecond = 6 / std::chrono::duration<double>(seventh - first).count();
    }
    state.counters["pollsPerSecond"] = pollsPerSecond;
    state.SetLabel(readMs == 0 ? "reads answer at once" : std::to_string(readMs) + " ms reads");
}
BENCHMARK(BM_PollRhythm)->Arg(0)->Arg(1500)->Iterations(1)->Unit(benchmark::kSecond);

// Memory of a full day of history: the built-in buffers at their largest (88,800 samples of four series)
// and the per-sensor series of six charts over 40 distinct sensors, both grown tick by tick.
void BM_FullDayHistoryMemory(benchmark::State& state) {
    std::size_t builtIn = 0;
    std::size_t custom = 0;
    for (auto _ : state) {
        norlo::HistoryBuffers buffers;
        norlo::SensorSeriesStore series;
        std::set<std::string> keys;
        std::map<std::string, double> readings;
        for (int k = 0; k < 40; ++k) {
            keys.insert("T" + std::to_string(100 + k));
            readings["T" + std::to_string(100 + k)] = 50;
        }
        series.track(keys);
        for (std::size_t i = 0; i < norlo::HistoryBuffers::capacity + norlo::HistoryBuffers::trimStep; ++i) {
            buffers.append(60, 2400, 18, 48, 0.0);
            series.append(readings);
        }
        builtIn = (buffers.temp.capacity() + buffers.rpm.capacity() + buffers.watts.capacity() +
                   buffers.gpu.capacity()) *
                  sizeof(double);
        custom = 0;
        for (const auto& [key, buffer] : series.buffers()) {
            custom += buffer.values.capacity() * sizeof(float) + key.capacity();
        }
        benchmark::DoNotOptimize(buffers);
    }
    state.counters["builtInMB"] = double(builtIn) / 1e6;
    state.counters["customMB"] = double(custom) / 1e6;
}
BENCHMARK(BM_FullDayHistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Main-thread time spent on a 5-second drag of the constant slider at 60 events a second: each event sets
// the speed and applies it, which saves the applied configuration to the settings file. Arg 0 writes the
// file at once on every event (with its fsync), as it was; arg 1 leaves it to the store's writer thread.
// The counter is the wall time the 300 events took on the calling thread, in milliseconds.
void BM_ConstantSliderDrag(benchmark::State& state) {
    const bool deferred = state.range(0) != 0;
    double mainThreadMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char pattern[] = "/tmp/norlo-bench-drag-XXXXXX";
        std::filesystem::path folder = ::mkdtemp(pattern);
        {
            norlo::UserDefaults file((folder / "defaults.json").string());
            BenchModel bench(std::make_shared<BenchService>(), false, &file);
            bench.model->setGlobalMode(SheetModel::Mode::constant);
            file.flush();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            for (int event = 0; event < 300; ++event) {
                bench.model->setConstRpm(0.2 + 0.6 * event / 300.0);
                bench.model->apply();
                if (!deferred) {
                    file.flush();
                }
            }
            mainThreadMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
        }
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["mainThreadMs"] = mainThreadMs;
    state.SetLabel(deferred ? "writer thread" : "written at once");
}
BENCHMARK(BM_ConstantSliderDrag)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
