#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "NorloCore/CustomPreset.h"
#include "NorloSMC/SimulatedFanService.h"

namespace {

// The curve lookup of every control tick, on a full six-point curve.
void BM_CurveRpm(benchmark::State& state) {
    norlo::FanCurve curve({{30, 1200}, {45, 1800}, {55, 2600}, {65, 3400}, {80, 4800}, {95, 6200}},
                          {20, 110, 6200, 1200});
    double temp = 25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.rpm(temp));
        temp = temp > 100 ? 25 : temp + 0.7;
    }
}
BENCHMARK(BM_CurveRpm);

// The rule engine of one tick: six rules in three groups over the 39 readings of a dense machine.
void BM_RuleEngineTarget(benchmark::State& state) {
    using norlo::RuleJoin;
    using norlo::RuleOp;
    std::vector<norlo::PresetRule> rules = {
        {"CPU die average", RuleOp::above, 90, 5000, RuleJoin::and_},
        {"GPU die", RuleOp::above, 80, 5200, RuleJoin::and_},
        {"SSD controller", RuleOp::above, 60, 3000, RuleJoin::or_},
        {"Palm rest", RuleOp::below, 20, 1200, RuleJoin::and_},
        {"Heatsink left", RuleOp::above, 70, 4200, RuleJoin::or_},
        {"Wireless proximity", RuleOp::above, 30, 3600, RuleJoin::and_},
    };
    norlo::SimulatedFanService sim(2, true);
    norlo::RuleReadings readings;
    for (const auto& r : sim.sensors()) {
        readings.emplace(r.name, r.temp);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::RuleEngine::target(rules, readings));
    }
}
BENCHMARK(BM_RuleEngineTarget);

// Decoding a stored list of 20 presets, each with rules, an own curve and bursts.
void BM_DecodePresetList(benchmark::State& state) {
    std::vector<norlo::CustomPreset> presets;
    for (int i = 0; i < 20; ++i) {
        norlo::CustomPreset p;
        p.id = norlo::Uuid::random();
        p.name = "Preset";
        p.rules = {{"CPU die average", norlo::RuleOp::above, 70, 3000, norlo::RuleJoin::and_},
                   {"GPU die", norlo::RuleOp::above, 60, 4000, norlo::RuleJoin::or_}};
        p.curve = std::vector<norlo::CurvePoint>{{35, 1200}, {60, 2500}, {90, 5800}};
        p.timed = {{norlo::Uuid::random(), 10, 30, 4000}};
        presets.push_back(p);
    }
    std::string text = norlo::CustomPreset::encodeList(presets)->dump();
    for (auto _ : state) {
        benchmark::DoNotOptimize(norlo::CustomPreset::decodeListText(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodePresetList);

// One poll of the simulated dense machine: two fan speeds, the temperature and 39 sensors.
void BM_SimulatedPoll(benchmark::State& state) {
    norlo::SimulatedFanService sim(2, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim.readRPM(0));
        benchmark::DoNotOptimize(sim.readRPM(1));
        benchmark::DoNotOptimize(sim.readTemperature());
        benchmark::DoNotOptimize(sim.sensors());
    }
}
BENCHMARK(BM_SimulatedPoll);

} // namespace
