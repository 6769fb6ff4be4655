#include <benchmark/benchmark.h>

#include "NorloCore/CommandGate.h"
#include "NorloCore/ReadingDebouncer.h"
#include "NorloCore/SensorAverage.h"
#include "NorloCore/SessionTotals.h"
#include "NorloCore/Spring.h"

namespace {

// One control-tick command spring step (1 s, 125 sub-steps).
void BM_SpringCommandStep(benchmark::State& state) {
    norlo::Spring spring{1200, 0};
    double target = 3000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spring.step(target, 1, 4, 1));
        target = target == 3000 ? 1200 : 3000;
    }
}
BENCHMARK(BM_SpringCommandStep);

// One display-frame spring step (0.1 s, 13 sub-steps).
void BM_SpringDisplayStep(benchmark::State& state) {
    norlo::Spring spring{40, 0};
    double target = 70;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spring.step(target, 0.1, 0.5, 1));
        target = target == 70 ? 40 : 70;
    }
}
BENCHMARK(BM_SpringDisplayStep);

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
