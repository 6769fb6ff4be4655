// The hardware side of one poll through SMCConnection over the in-process emulated SMC, with the
// transport calls counted. After the first poll every key's type is cached, so a poll should cost one
// call per key read and no key-information calls.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/RealFanService.h"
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
        if (input.command() == norlo::SMCParamStruct::readKeyInfo) {
            keyInfoCalls->fetch_add(1, std::memory_order_relaxed);
        }
        return inner_.callStructMethod(connection, selector, input, output);
    }
    void closeService(uint32_t connection) override { inner_.closeService(connection); }

    std::shared_ptr<std::atomic<int64_t>> calls = std::make_shared<std::atomic<int64_t>>(0);
    std::shared_ptr<std::atomic<int64_t>> keyInfoCalls = std::make_shared<std::atomic<int64_t>>(0);

private:
    norlo::EmulatedSmcTransport inner_;
};

// One model poll of the two-fan laptop as the application makes it: the temperature, every fan's speed
// and the sensor list, through the real fan service.
void BM_SmcPoll(benchmark::State& state) {
    auto emulated = std::make_shared<norlo::EmulatedSmc>(norlo::EmulatedSmc::profile("laptop2"));
    auto transport = std::make_unique<CountingTransport>(emulated);
    auto calls = transport->calls;
    auto keyInfoCalls = transport->keyInfoCalls;
    norlo::RealFanService::Environment env;
    env.isRoot = [] { return true; };
    env.pause = [](double) {};
    env.physicalCores = [] { return std::optional<int>(4); };
    auto service = norlo::RealFanService::make(norlo::SMCConnection::open(std::move(transport)), env);
    if (!service) {
        state.SkipWithError("the emulated SMC did not open");
        return;
    }
    auto poll = [&] {
        benchmark::DoNotOptimize(service->readTemperature());
        for (size_t i = 0; i < service->fans().size(); ++i) {
            benchmark::DoNotOptimize(service->readRPM(int(i)));
        }
        benchmark::DoNotOptimize(service->sensors());
    };
    poll(); // warm-up: the first read of a key also asks for its type
    int64_t before = calls->load(), infoBefore = keyInfoCalls->load();
    for (auto _ : state) {
        poll();
    }
    double polls = double(state.iterations());
    state.counters["calls_per_poll"] = double(calls->load() - before) / polls;
    state.counters["key_info_calls_per_poll"] = double(keyInfoCalls->load() - infoBefore) / polls;
}
BENCHMARK(BM_SmcPoll);

} // namespace
