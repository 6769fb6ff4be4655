// Costs of the hardware path: a cached key read, a full sensor poll and a helper request line.
#include <benchmark/benchmark.h>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/HelperProtocol.h"
#include "NorloSMC/RealFanService.h"

using namespace norlo;

namespace {

std::unique_ptr<SMCConnection> emulated() {
    auto smc = std::make_shared<EmulatedSmc>(EmulatedSmc::profile("laptop2"));
    return SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc));
}

void BM_SmcReadCachedKey(benchmark::State& state) {
    auto smc = emulated();
    // Reads the key once outside the timing, because a first read also has to ask for the key's
    // type.
    smc->read("TCMz");
    for (auto _ : state)
        benchmark::DoNotOptimize(smc->read("TCMz"));
}
BENCHMARK(BM_SmcReadCachedKey);

void BM_RealFanServiceSensorPoll(benchmark::State& state) {
    RealFanService::Environment env;
    env.isRoot = [] { return true; };
    // An empty pause takes any waiting the service does through it out of the measurement.
    env.pause = [](double) {};
    // A fixed core count keeps the result independent of the host's processor.
    env.physicalCores = [] { return std::optional<int>(4); };
    auto service = RealFanService::make(emulated(), env);
    // There is no warm-up poll, so the first iteration also bears the first-read costs, spread
    // over the iteration count.
    for (auto _ : state) {
        benchmark::DoNotOptimize(service->sensors());
        benchmark::DoNotOptimize(service->readTemperature());
    }
}
BENCHMARK(BM_RealFanServiceSensorPoll);

void BM_HelperParseRequest(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(HelperProtocol::parse("  set 1 4200\r\n"));
}
BENCHMARK(BM_HelperParseRequest);

} // namespace
