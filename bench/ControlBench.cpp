#include <benchmark/benchmark.h>

#include "NorloCore/CommandGate.h"
#include "NorloCore/ReadingDebouncer.h"
#include "NorloCore/SensorAverage.h"
#include "NorloCore/SessionTotals.h"
#include "NorloCore/Spring.h"

namespace {

// One spring step toward alternating targets: the control tick's command spring (1 s, 125 sub-steps,
// response 4 s) and the display frame's spring (0.1 s, 13 sub-steps, response 0.5 s).
void BM_SpringStep(benchmark::State& state) {
    const double dt = double(state.range(0)) / 1000;
    const double response = double(state.range(1)) / 1000;
    norlo::Spring spring{1200, 0};
    double target = 3000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spring.step(target, dt, response, 1));
        target = target == 3000 ? 1200 : 3000;
    }
}
BENCHMARK(BM_SpringStep)->Args({1000, 4000})->Args({100, 500});

// The steering average with the heavy 20-second window, one sample per tick (about 21 kept).
void BM_SensorAverageAdd(benchmark::State& state) {
    norlo::SensorAverage average(20);
    double now = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(average.add(60 + (int(now) % 7), now));
        now += 1;
    }
}
BENCHMARK(BM_SensorAverageAdd);

// The per-fan helpers and the totals of one control tick for two fans.
void BM_ControlTickHelpers(benchmark::State& state) {
    norlo::CommandGate gates[2] = {{100, 5, 400}, {100, 5, 400}};
    norlo::ReadingDebouncer debouncers[2] = {{1200, 5, 40}, {1200, 5, 40}};
    norlo::SessionTotals totals;
    double now = 0;
    for (auto _ : state) {
        for (int fan = 0; fan < 2; ++fan) {
            double reading = debouncers[fan].add(2000 + (int(now) % 9) * 10);
            benchmark::DoNotOptimize(gates[fan].allows(reading + 500, now));
        }
        totals.tick(1, 2000, 2100, 6000, 20, 70);
        now += 1;
    }
    benchmark::DoNotOptimize(totals);
}
BENCHMARK(BM_ControlTickHelpers);

} // namespace
