/*
 * Measures what keeping a day of sensor history costs: encoding, decoding, ageing and saving an
 * archive, then appending samples to live series and bringing charts up to date from them. The
 * archive benchmarks share one synthetic full archive; the live ones fill a series store through
 * the same sensor keys, which must be tracked before samples are appended. Filling happens before
 * each timed loop, so only the operation itself is measured on data that is already large.
 */
#include <benchmark/benchmark.h>

#include "NorloCore/ChartAggregate.h"
#include "NorloCore/HistoryArchive.h"
#include "NorloCore/HistoryStore.h"
#include "NorloCore/SensorSeriesStore.h"

#include <cmath>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

using namespace norlo;

// 24.5 hours at one sample a second: a day of 86400 plus 1800 more.
constexpr std::int64_t fullLength = 88200;

// Indexes 0 to 39 give Tp10 to Tp49. Archive, readings and charts all take their keys from here,
// so a chart's sensors are found among the readings.
std::string sensorKey(int i) {
    return "Tp" + std::to_string(10 + i);
}

// Values run from base to base + 4.9 and repeat every 50 samples, with NAN at every 97th index
// from 0 on, so the archive also carries gaps: 910 of them in a series of 88200.
std::vector<float> wave(std::size_t n, float base) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = i % 97 == 0 ? NAN : base + float(i % 50) * 0.1f;
    }
    return v;
}

// Four built-in series and 40 sensor series of a full day each.
HistoryArchive fullArchive() {
    // The sample values alone take 44 series × 88200 × 4 bytes, about 15.5 MB, which is the scale
    // to read the encoded size against.
    HistoryArchive a;
    a.savedAt = 787000000;
    a.builtIn.totalSamples = fullLength;
    a.custom.totalSamples = fullLength;
    for (const char* key : {"temp", "rpm", "watts", "gpu"}) {
        a.builtIn.series[key] = {wave(fullLength, 50), 0};
    }
    for (int i = 0; i < 40; ++i) {
        a.custom.series[sensorKey(i)] = {wave(fullLength, 40 + float(i)), 0};
    }
    return a;
}

void BM_HistoryEncodeFull(benchmark::State& state) {
    const auto archive = fullArchive();
    std::size_t bytes = 0;
    // The archive does not change between passes, so the size kept from the last pass stands for
    // each of them in the throughput below.
    for (auto _ : state) {
        auto encoded = archive.encoded();
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_HistoryEncodeFull)->Unit(benchmark::kMillisecond);

void BM_HistoryDecodeFull(benchmark::State& state) {
    const auto bytes = fullArchive().encoded();
    for (auto _ : state) {
        auto archive = HistoryArchive::decode(bytes);
        benchmark::DoNotOptimize(archive);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_HistoryDecodeFull)->Unit(benchmark::kMillisecond);

// Ageing a full archive by an hour on loading: every series shifts.
void BM_HistoryAgeFull(benchmark::State& state) {
    const auto archive = fullArchive();
    for (auto _ : state) {
        auto aged = archive.aged(archive.savedAt + 3600, fullLength, 1);
        benchmark::DoNotOptimize(aged);
    }
}
BENCHMARK(BM_HistoryAgeFull)->Unit(benchmark::kMillisecond);

// A crafted file: the most series a group may hold (2 x 4096), all empty, saved a day earlier. The
// counter is the memory the aged series' values take.
void BM_HistoryAgeCraftedEmptySeries(benchmark::State& state) {
    HistoryArchive crafted;
    crafted.savedAt = 0;
    // The number in each key keeps the keys distinct; repeated keys would overwrite one another
    // and leave the groups below the limit.
    for (std::uint64_t i = 0; i < HistoryArchive::maxSeries; ++i) {
        crafted.builtIn.series["k" + std::to_string(i)] = {{}, 0};
        crafted.custom.series["k" + std::to_string(i)] = {{}, 0};
    }
    double bytes = 0;
    for (auto _ : state) {
        // Saved at 0 and aged to 86400 is exactly one day. For scale, a day of padding in each of
        // the 8192 series would take 8192 × 86400 × 4 bytes, about 2831 MB.
        auto aged = crafted.aged(86400, fullLength, 1);
        bytes = 0;
        for (const auto* group : {&aged->builtIn, &aged->custom}) {
            for (const auto& [key, series] : group->series) {
                // Capacity rather than size, so memory reserved but not filled is counted too.
                bytes += double(series.values.capacity() * sizeof(float));
            }
        }
        benchmark::DoNotOptimize(aged);
    }
    state.counters["agedMB"] = bytes / 1e6;
}
// Fixed at one pass, so the library does not repeat the ageing to reach its usual minimum time.
BENCHMARK(BM_HistoryAgeCraftedEmptySeries)->Iterations(1)->Unit(benchmark::kMillisecond);

// The periodic save: encode, write a temporary file, fsync, rename.
void BM_HistoryStoreSaveFull(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "norlo-bench-XXXXXX").string();
    // The name is filled in inside the string's own buffer, so dir holds the real folder name
    // afterwards.
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const HistoryStore store(dir);
    const auto archive = fullArchive();
    for (auto _ : state) {
        // A result that tests true means the save failed; the run is then reported as an error and
        // still reaches the clean-up below.
        if (store.save(archive)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::error_code ec;
    // With an error code passed in, a folder that cannot be removed does not throw.
    std::filesystem::remove_all(dir, ec);
}
// Waiting for the disk uses little CPU time, so wall time is what is reported and what decides the
// number of passes.
BENCHMARK(BM_HistoryStoreSaveFull)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sensor i reads 40 + i, plus 0 to 2.9 depending on the second; second 0 gives 40 to 79.
std::map<std::string, double> readings(int second) {
    std::map<std::string, double> r;
    for (int i = 0; i < 40; ++i) {
        r[sensorKey(i)] = 40 + i + (second % 30) * 0.1;
    }
    return r;
}

// One control tick's append of 40 sensors, in steady state (full buffers, trimmed every 600 s).
void BM_SeriesStoreAppend40(benchmark::State& state) {
    SensorSeriesStore store;
    std::set<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        keys.insert(sensorKey(i));
    }
    store.track(keys);
    const auto r = readings(0);
    // A full day goes in before timing, so the loop measures appends to long buffers and not their
    // first growth.
    for (std::int64_t s = 0; s < fullLength; ++s) {
        store.append(r);
    }
    for (auto _ : state) {
        store.append(r);
    }
    benchmark::DoNotOptimize(store.totalSamples());
}
BENCHMARK(BM_SeriesStoreAppend40)->Unit(benchmark::kMicrosecond);

// Chart c starts at sensor 5c and takes eight, so neighbours share three: chart 0 has 0 to 7,
// chart 1 has 5 to 12. Together the six name 33 different sensors, 0 to 32. Charts 4 and 5 reuse
// the readings kinds of charts 0 and 1.
std::vector<CustomChart> sixCharts() {
    std::vector<CustomChart> charts;
    for (int c = 0; c < 6; ++c) {
        std::vector<std::string> keys;
        for (int k = 0; k < 8; ++k) {
            keys.push_back(sensorKey((c * 5 + k) % 40));
        }
        charts.emplace_back(Uuid{}, "", keys, ChartReadings::allCases[std::size_t(c) % 4], c);
    }
    return charts;
}

// The per-tick chart work: one append of the tracked sensors, then six charts of eight sensors advanced.
void BM_ChartTickSixCharts(benchmark::State& state) {
    SensorSeriesStore store;
    const auto charts = sixCharts();
    store.track(trackedKeys(charts));
    const auto r = readings(0);
    for (int s = 0; s < 3600; ++s) {
        store.append(r);
    }
    // Kept in the same order as the charts, since the loop pairs the two by index.
    std::vector<ChartAggregate> aggregates;
    for (const auto& chart : charts) {
        aggregates.push_back(ChartAggregate::rebuilt(store, chart));
    }
    for (auto _ : state) {
        // The append comes first so that each chart has one new sample to take in when it
        // advances.
        store.append(r);
        for (std::size_t i = 0; i < charts.size(); ++i) {
            aggregates[i].advance(store, charts[i]);
        }
    }
}
BENCHMARK(BM_ChartTickSixCharts)->Unit(benchmark::kMicrosecond);

// A full rebuild of one eight-sensor chart over a day of samples (a chart edit or a tracking change).
void BM_ChartAggregateRebuildFull(benchmark::State& state) {
    SensorSeriesStore store;
    const auto chart = sixCharts().front();
    store.track(trackedKeys({chart}));
    const auto r = readings(0);
    for (std::int64_t s = 0; s < fullLength; ++s) {
        store.append(r);
    }
    for (auto _ : state) {
        // The store is not touched inside the loop, so each pass rebuilds from the same samples.
        auto aggregate = ChartAggregate::rebuilt(store, chart);
        benchmark::DoNotOptimize(aggregate);
    }
}
BENCHMARK(BM_ChartAggregateRebuildFull)->Unit(benchmark::kMillisecond);

} // namespace
