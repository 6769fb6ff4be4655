// The hardware side of one poll: the keys a poll reads, through SMCConnection over the in-process
// emulated SMC, with the transport calls counted. After the first poll every key's type is cached, so
// a poll should cost one call per key read.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/SMCConnection.h"

namespace {

// Counts the structure-method calls that reach the SMC.
class CountingTransport : public norlo::SmcTransport {
public:
    explicit CountingTransport(std::shared_ptr<norlo::EmulatedSmc> smc) : inner_(std::move(smc)) {}
    uint32_t matchingService(std::string_view className) override {
        return inner_.matchingService(className);
    }
    int32_t openService(uint32_t service, uint32_t type, uint32_t& connection) override {
        return inner_.openService(service, type, connection);
    }
    void releaseObject(uint32_t object) override { inner_.releaseObject(object); }
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const norlo::SMCParamStruct& input,
                             norlo::SMCParamStruct& output) override {
        calls->fetch_add(1, std::memory_order_relaxed);
        return inner_.callStructMethod(connection, selector, input, output);
    }
    void closeService(uint32_t connection) override { inner_.closeService(connection); }

    std::shared_ptr<std::atomic<int64_t>> calls = std::make_shared<std::atomic<int64_t>>(0);

private:
    norlo::EmulatedSmcTransport inner_;
};

// The poll of the two-fan laptop: every fan's speed and every temperature key the SMC lists.
std::vector<std::string> pollKeys(norlo::SMCConnection& smc) {
    std::vector<std::string> keys;
    for (const auto& key : smc.allKeys()) {
        if (key.size() == 4 && (key[0] == 'T' || (key[0] == 'F' && key.ends_with("Ac")))) {
            keys.push_back(key);
        }
    }
    return keys;
}

void BM_SmcPoll(benchmark::State& state) {
    auto emulated = std::make_shared<norlo::EmulatedSmc>(norlo::EmulatedSmc::profile("laptop2"));
    auto transport = std::make_unique<CountingTransport>(emulated);
    auto calls = transport->calls;
    auto smc = norlo::SMCConnection::open(std::move(transport));
    if (!smc) {
        state.SkipWithError("the emulated SMC did not open");
        return;
    }
    auto keys = pollKeys(*smc);
    for (const auto& key : keys) { // warm-up: the first read of a key also asks for its type
        benchmark::DoNotOptimize(smc->read(key));
    }
    int64_t before = calls->load();
    for (auto _ : state) {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(smc->read(key));
        }
    }
    double polls = double(state.iterations());
    state.counters["keys"] = double(keys.size());
    state.counters["calls_per_poll"] = double(calls->load() - before) / polls;
    state.counters["calls_per_key"] = double(calls->load() - before) / polls / double(keys.size());
}
BENCHMARK(BM_SmcPoll);

} // namespace
