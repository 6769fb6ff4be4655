/*
 * Times the calculations behind the drawings, with no painting: smoothing a chart line, resolving
 * a machine identifier to a chassis, laying out the neutral chassis for four fans, building the
 * passive lanes and picking a temperature's colour. Each benchmark stands alone, and inputs are
 * prepared before its timed loop.
 */
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "NorloCore/ChassisFamily.h"
#include "NorloCore/ChassisLayout.h"
#include "NorloCore/PassiveLanes.h"
#include "NorloCore/SmoothCurve.h"
#include "NorloCore/ThermalRamp.h"

namespace {

// One history chart line: an hour of samples, one a second.
void BM_SmoothCurveHour(benchmark::State& state) {
    std::vector<double> values(3600);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = 60 + 12 * std::sin(double(i) / 90) + double(i % 7);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::SmoothCurve::controlPoints(values));
    }
}
BENCHMARK(BM_SmoothCurveHour);

void BM_ResolveChassis(benchmark::State& state) {
    // The identifiers are taken in turn, so the reported time is an average over the four.
    const std::optional<std::string> ids[] = {"Mac14,2", "MacBookPro18,3", "Mac99,1", "iMac21,1"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::ChassisFamilyRules::resolve(ids[i++ % 4], 2));
    }
}
BENCHMARK(BM_ResolveChassis);

void BM_NeutralLayout(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::ChassisLayout::of(norlo::ChassisFamily::neutral, 4));
    }
}
BENCHMARK(BM_NeutralLayout);

void BM_PassiveLanes(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::PassiveLanes::lanes());
    }
}
BENCHMARK(BM_PassiveLanes);

void BM_ThermalRamp(benchmark::State& state) {
    double t = 30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::ThermalRamp::color(t));
        // The sweep runs from 30 in steps of 0.37 and restarts only after a value above 100 has
        // been used: the 191st, about 100.3, is the last.
        t = t > 100 ? 30 : t + 0.37;
    }
}
BENCHMARK(BM_ThermalRamp);

} // namespace
