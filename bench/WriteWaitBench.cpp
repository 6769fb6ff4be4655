// How long the application's main thread waits on a fan write the hardware never answers, with the wait
// the application is built with (0.4 s). A wait far off that, or none at all, is an error of the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Norlo/AppCore/Model/GuardedFanService.h"
#include "NorloSMC/FanControlError.h"

namespace {

// Hardware whose target writes hang until released, as an SMC that stopped answering.
class HungWrites : public norlo::FanService {
public:
    bool isSimulated() const override { return false; }
    std::vector<norlo::FanInfo> fans() const override { return {{0, "Fan", "F0Ac", 1200, 6000}}; }
    std::string sensorName() const override { return "CPU"; }
    std::optional<double> readRPM(int) override { return 2000; }
    std::optional<double> readTemperature() override { return 50; }
    std::vector<norlo::SensorReading> sensors() override { return {}; }
    void setTarget(int, double) override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return released; });
    }
    void setAuto(int) override {}
    void release() {
        {
            std::lock_guard lock(mutex_);
            released = true;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool released = false;
};

// Generous bounds around the 0.4 s: a loaded machine may start the wait late, never end it early.
constexpr double shortestWait = 0.4;
constexpr double longestWait = 4.0;

void BM_WriteWaitOnHungHardware(benchmark::State& state) {
    for (auto _ : state) {
        auto hardware = std::make_shared<HungWrites>();
        double waited = 0;
        {
            norlo::GuardedFanService guarded(hardware);
            const auto start = std::chrono::steady_clock::now();
            bool refused = false;
            try {
                guarded.setTarget(0, 3000);
            } catch (const norlo::FanControlError&) {
                refused = true;
            }
            waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            hardware->release();
            if (!refused)
                state.SkipWithError("a write the hardware never answered was not refused");
        }
        state.counters["waited_s"] = waited;
        if (waited < shortestWait || waited > longestWait)
            state.SkipWithError("the write wait is not the application's 0.4 s");
    }
}
BENCHMARK(BM_WriteWaitOnHungHardware)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
