/*
 * Times the text formatting of a fan speed that grows by 1 each pass, from 1234.5, and of a fixed
 * temperature in a locale made once outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "NorloCore/NumberFormat.h"
#include "NorloCore/TemperatureUnit.h"

namespace {

void BM_FormatRPM(benchmark::State& state) {
    double rpm = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::formatRPM(rpm));
        rpm += 1;
    }
}
BENCHMARK(BM_FormatRPM);

void BM_FormatTemperature(benchmark::State& state) {
    auto locale = norlo::NumberLocale::posix();
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::formatTemperature(norlo::TemperatureUnit::celsius, 62.45, 1, locale));
    }
}
BENCHMARK(BM_FormatTemperature);

} // namespace

