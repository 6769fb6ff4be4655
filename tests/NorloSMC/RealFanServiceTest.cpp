/*
 * Runs RealFanService against an emulated SMC: finding fans and sensors, choosing the control
 * temperature, writing targets and handing fans back. Each Machine owns one emulator, and the
 * connections it opens all talk to that emulator, so a test can change a key or inject a failure
 * behind a live service and then look at values, errors or recorded calls. Tests that change
 * readings build the service first, because its sensor catalogue is sampled during construction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "NorloSMC/EmulatedSmc.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/RealFanService.h"
#include "SmcTestSupport.h"

using namespace norlo;

namespace {

// Has to outlive the services it makes: their environment keeps a pointer to helper and a pause
// callback that captures this. The helper's socket path comes from dir, so dir must stay declared
// before it.
struct Machine {
    std::shared_ptr<EmulatedSmc> smc;
    std::vector<double> pauses;
    TempDir dir;
    HelperClient helper{dir.file("no-daemon.sock")};

    explicit Machine(const std::string& profile)
        : smc(std::make_shared<EmulatedSmc>(EmulatedSmc::profile(profile))) {}

    std::unique_ptr<SMCConnection> connection() {
        return SMCConnection::open(std::make_unique<EmulatedSmcTransport>(smc));
    }
    std::unique_ptr<RealFanService> service(bool root, std::optional<int> cores = 4) {
        RealFanService::Environment env;
        env.isRoot = [root] { return root; };
        env.helper = &helper;
        // Records the seconds instead of sleeping, which keeps the tests fast and lets them check
        // the sampling rhythm.
        env.pause = [this](double s) { pauses.push_back(s); };
        env.physicalCores = [cores] { return cores; };
        return RealFanService::make(connection(), env);
    }
    // Counts write calls to one key in the emulator's log, so a test interested in a single step
    // calls clearCalls first. The log is held in a local, so begin and end belong to the same
    // container.
    int writes(const std::string& key) const {
        auto calls = smc->calls();
        return int(std::count_if(calls.begin(), calls.end(), [&](const EmulatedSmc::Call& c) {
            return c.command == SMCParamStruct::writeBytes && c.key == key;
        }));
    }
};

// Returns the error so that tests can compare it by value. An exception of another type passes
// through and fails the test; if nothing is thrown, the failure is recorded and an empty error
// returned, as ADD_FAILURE doesn't stop the function.
FanControlError thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const FanControlError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return FanControlError::smcError("");
}

TEST(RealFanServiceTest, DiscoversFansWithNamesLimitsAndFallbacks) {
    // The name doesn't follow from the length of the result: mini1 has a lone "Fan", while gap2
    // also yields one fan but keeps "Left fan". Fan 0 of nolimits gets the fallback limits 1200
    // and 6200.
    struct Case {
        const char* profile;
        std::vector<FanInfo> fans;
    } cases[] = {
        {"laptop2", {{0, "Left fan", "F0Ac", 1100, 5700}, {1, "Right fan", "F1Ac", 1300, 6500}}},
        {"mini1", {{0, "Fan", "F0Ac", 1000, 4900}}},
        {"gap2", {{0, "Left fan", "F0Ac", 1100, 5700}}},
        {"nolimits", {{0, "Left fan", "F0Ac", 1200, 6200}, {1, "Right fan", "F1Ac", 1300, 6500}}},
        {"nofans", {}},
    };
    for (const auto& c : cases) {
        Machine m(c.profile);
        EXPECT_EQ(RealFanService::discoverFans(*m.connection()), c.fans) << c.profile;
    }
    Machine many("many10");
    auto fans = RealFanService::discoverFans(*many.connection());
    ASSERT_EQ(fans.size(), 8u);
    // Names count from 1 and keys from 0, so "Fan 8" reads F7Ac.
    EXPECT_EQ(fans.front().name, "Fan 1");
    EXPECT_EQ(fans.back().name, "Fan 8");
    EXPECT_EQ(fans.back().smcKey, "F7Ac");

    // Three fans are numbered; a limit that is no finite number counts as unreadable.
    Machine odd("laptop2");
    odd.smc->setValue("FNum", 3);
    odd.smc->setKey({"F2Ac", "flt ", *EmulatedSmc::encode("flt ", 900.0)});
    odd.smc->setKey({"F0Mx", "flt ", *EmulatedSmc::encode("flt ", std::nan(""))});
    fans = RealFanService::discoverFans(*odd.connection());
    ASSERT_EQ(fans.size(), 3u);
    // Each limit falls back on its own: fan 0 keeps its minimum of 1100 and only the maximum
    // becomes 6200, while fan 2, given nothing but F2Ac, gets both fallbacks.
    EXPECT_EQ(fans[0], (FanInfo{0, "Fan 1", "F0Ac", 1100, 6200}));
    EXPECT_EQ(fans[2], (FanInfo{2, "Fan 3", "F2Ac", 1200, 6200}));
    // A NaN count can't be converted to an integer in a defined way, so it has to end as no fans.
    odd.smc->setKey({"FNum", "flt ", *EmulatedSmc::encode("flt ", std::nan(""))});
    EXPECT_TRUE(RealFanService::discoverFans(*odd.connection()).empty());
}

TEST(RealFanServiceTest, ConstructionNeedsAnSmcWithFans) {
    // Failure shows as an empty pointer, not as an exception.
    EXPECT_FALSE(Machine("nofans").service(true));
    EXPECT_FALSE(RealFanService::make(nullptr));
    EXPECT_FALSE(Machine("broken").service(true));
}

TEST(RealFanServiceTest, BuildsTheSensorCatalogueFromThreeSamplingRounds) {
    Machine m("laptop2");
    auto service = m.service(false);
    ASSERT_TRUE(service);
    // Three rounds need two pauses, as there is one only between rounds.
    EXPECT_EQ(m.pauses, (std::vector<double>{0.12, 0.12}));
    EXPECT_EQ(service->sensorName(), "CPU hottest core");
    EXPECT_FALSE(service->isSimulated());
    auto specOf = [&](const std::string& key) -> std::optional<SensorSpec> {
        for (const auto& spec : service->specs())
            if (spec.key == key)
                return spec;
        return std::nullopt;
    };
    EXPECT_EQ(specOf("TCMz"), (SensorSpec{"TCMz", "CPU hottest core", true}));
    EXPECT_EQ(specOf("TC0P"), (SensorSpec{"TC0P", "CPU proximity", true}));
    // Core numbers are a running count, not part of the key: Tp03 becomes core 1 and Tp06 core 2,
    // while Tp01 and Tp0A keep their key's suffix.
    EXPECT_EQ(specOf("Tp01"), (SensorSpec{"Tp01", "CPU sensor 01", false}));
    EXPECT_EQ(specOf("Tp03"), (SensorSpec{"Tp03", "CPU core 1", true}));
    EXPECT_EQ(specOf("Tp06"), (SensorSpec{"Tp06", "CPU core 2", true}));
    EXPECT_EQ(specOf("Tp0A"), (SensorSpec{"Tp0A", "CPU sensor 0A", true}));
    EXPECT_EQ(specOf("Te07"), (SensorSpec{"Te07", "CPU sensor 07", true}));
    EXPECT_EQ(specOf("Tg0D"), (SensorSpec{"Tg0D", "GPU sensor 0D", true}));
    EXPECT_FALSE(specOf("Tf04")); // a set-point
    EXPECT_FALSE(specOf("TZ0P")); // implausible
    EXPECT_FALSE(specOf("BNum")); // no temperature
    // Catalogue order is the keys' text order, capitals first.
    auto specs = service->specs();
    EXPECT_TRUE(std::is_sorted(specs.begin(), specs.end(),
                               [](const SensorSpec& a, const SensorSpec& b) { return a.key < b.key; }));
    EXPECT_EQ(service->cpuMaximumKey(), "TCMz");
    auto cores = service->coreKeys();
    // The maximum key stays out of the core list, because that list stands in when the maximum is
    // implausible.
    EXPECT_EQ(std::count(cores.begin(), cores.end(), "TCMz"), 0);
    EXPECT_EQ(std::count(cores.begin(), cores.end(), "Tp03"), 1);
    EXPECT_EQ(std::count(cores.begin(), cores.end(), "Tp01"), 0); // not primary
    EXPECT_EQ(std::count(cores.begin(), cores.end(), "TG0D"), 0); // not a CPU sensor

    auto readings = service->sensors();
    EXPECT_EQ(readings.size(), specs.size());
    auto proximity = std::find_if(readings.begin(), readings.end(), [](auto& r) { return r.key == "TC0P"; });
    ASSERT_NE(proximity, readings.end());
    EXPECT_EQ(*proximity, (SensorReading{"CPU proximity", "TC0P", 42.5, true}));
}

TEST(RealFanServiceTest, ControlTemperatureFallsBackToTheHottestCoreSensor) {
    Machine m("laptop2");
    auto service = m.service(false);
    m.smc->setValue("TCMz", 61);
    EXPECT_EQ(service->readTemperature(), 61.0);
    // While TCMz gives implausible values the hottest vetted core sensor stands in for it.
    m.smc->setValue("TCMz", 150);
    m.smc->setValue("Tp06", 77);
    double hottestCore = 0;
    // Each read must give some value, but only the last is compared, so the switch to Tp06 may
    // take up to three reads.
    for (int i = 0; i < 3; ++i) {
        auto t = service->readTemperature();
        ASSERT_TRUE(t);
        hottestCore = *t;
    }
    EXPECT_EQ(hottestCore, 77.0);
    // TCMz is one of the durable keys: never retired, it is used again once it reads well.
    m.smc->setValue("TCMz", 60);
    EXPECT_EQ(service->readTemperature(), 60.0);
    // The sensor list vets on its own state, which never saw the bad values.
    auto readings = service->sensors();
    EXPECT_TRUE(std::any_of(readings.begin(), readings.end(), [](auto& r) { return r.key == "TCMz"; }));
    // A key that is not durable and keeps misbehaving is retired from the control temperature for good.
    m.smc->setValue("TCMz", 150);
    m.smc->setValue("Tp06", 150);
    for (int i = 0; i < 3; ++i)
        service->readTemperature();
    // If Tp06 still counted, the hottest value would be at least 99. TCMz is still at 150 and
    // can't answer, so a lower result comes from the remaining sensors.
    m.smc->setValue("Tp06", 99);
    EXPECT_LT(*service->readTemperature(), 99.0);

    Machine without("noTCMz");
    auto other = without.service(false);
    EXPECT_FALSE(other->cpuMaximumKey());
    without.smc->setValue("TC0D", 88);
    EXPECT_EQ(other->readTemperature(), 88.0);
    EXPECT_EQ(other->readRPM(1), 1300.0);
    EXPECT_FALSE(other->readRPM(5));
}

TEST(RealFanServiceTest, RootWritesTheSmcDirectly) {
    Machine m("laptop2");
    auto service = m.service(true);
    EXPECT_TRUE(service->canControl());
    service->setTarget(1, 9000.4); // no clamping on this path
    EXPECT_EQ(m.smc->value("F1Md"), 1.0);
    // The key holds a float, and 9000.4 has no exact float form, so the expected value takes the
    // same rounding.
    EXPECT_EQ(m.smc->value("F1Tg"), double(9000.4f));
    service->setAuto(1);
    EXPECT_EQ(m.smc->value("F1Md"), 0.0);
    // The error names F5Md and not F5Tg: the mode is written before the speed.
    EXPECT_EQ(thrown([&] { service->setTarget(5, 2000); }),
              FanControlError::smcError("key F5Md not writable at 1 bytes"));
    // Drops the earlier writes from the log, so the sum below covers only the NaN call. The number
    // must be checked before the mode is touched, or the fan would be left forced without a
    // target.
    m.smc->clearCalls();
    EXPECT_EQ(thrown([&] { service->setTarget(0, std::nan("")); }),
              FanControlError::smcError("speed is not a finite number"));
    EXPECT_EQ(m.writes("F0Md") + m.writes("F0Tg"), 0);
}

TEST(RealFanServiceTest, UserWithoutADaemonIsDenied) {
    Machine m("laptop2");
    auto service = m.service(false);
    EXPECT_FALSE(service->canControl());
    EXPECT_EQ(thrown([&] { service->setTarget(0, 2000); }), FanControlError::permissionDenied());
    EXPECT_EQ(thrown([&] { service->setAuto(0); }), FanControlError::permissionDenied());
    EXPECT_EQ(m.writes("F0Md"), 0);
}

TEST(RealFanServiceTest, WakingAStoppedFanSetsTheSwitchAndWritesNoTarget) {
    Machine m("parked");
    auto smc = m.connection();
    m.smc->clearCalls();
    // The first call sets Ftst and throws waking instead of waiting, so the caller has to try
    // again; the second call then writes the target.
    EXPECT_EQ(thrown([&] { RealFanService::writeTarget(0, 2000, *smc); }), FanControlError::waking());
    EXPECT_EQ(m.smc->value("Ftst"), 1.0);
    EXPECT_EQ(m.writes("F0Tg"), 0);
    RealFanService::writeTarget(0, 2000, *smc); // woken now
    EXPECT_EQ(m.smc->value("F0Tg"), 2000.0);

    // The same answer to the mode-0 write means the fan is already on its way to the system.
    m.smc->failOn("F0Md", SMCParamStruct::writeBytes, {std::nullopt, 130});
    RealFanService::writeAuto(0, *smc);
    // Only 130 is tolerated when going back to automatic. Another code such as 0x86 is reported
    // with its key, from writeAuto and writeTarget alike.
    m.smc->failOn("F0Md", SMCParamStruct::writeBytes, {std::nullopt, 0x86});
    EXPECT_EQ(thrown([&] { RealFanService::writeAuto(0, *smc); }), FanControlError::smcRefused("F0Md", 0x86));
    EXPECT_EQ(thrown([&] { RealFanService::writeTarget(0, 2000, *smc); }),
              FanControlError::smcRefused("F0Md", 0x86));
}

TEST(RealFanServiceTest, ReleasesTheWakeSwitchOnlyWhenNoOtherFanIsForced) {
    Machine m("laptop2");
    auto smc = m.connection();
    auto fans = RealFanService::discoverFans(*smc);
    // The fan given in after is left out of the check: with after 0 and modes 1 and 0 the switch
    // is released, though fan 0 is still forced. With no after, both modes count, so 0 and 1 keep
    // it set.
    struct Case {
        std::optional<int> after;
        double fan0Mode, fan1Mode;
        bool released;
    } cases[] = {{0, 1, 1, false},
                 {0, 1, 0, true},
                 {std::nullopt, 0, 0, true},
                 {std::nullopt, 0, 1, false},
                 {1, 0, 1, true}};
    for (const auto& c : cases) {
        // Set again for each row, since the row before may have cleared it.
        m.smc->setValue("Ftst", 1);
        m.smc->setValue("F0Md", c.fan0Mode);
        m.smc->setValue("F1Md", c.fan1Mode);
        RealFanService::releaseWake(c.after, fans, *smc);
        EXPECT_EQ(m.smc->value("Ftst"), c.released ? 0.0 : 1.0)
            << c.after.value_or(-1) << c.fan0Mode << c.fan1Mode;
    }
    // A failing write is ignored.
    m.smc->failOn("Ftst", SMCParamStruct::writeBytes, {IOKitReturn::error});
    // The last row left fan 1 forced, which would hold the switch and skip the write meant to
    // fail.
    m.smc->setValue("F1Md", 0);
    RealFanService::releaseWake(std::nullopt, fans, *smc);
}

TEST(RealFanServiceTest, VerifyTurnsRepliesIntoErrors) {
    RealFanService::verify(HelperReply::ok());
    RealFanService::verify(HelperReply::ok("2000"));
    // No reply at all counts as denied. The text "waking" maps to its own error, and other text is
    // passed on as the message.
    EXPECT_EQ(thrown([] { RealFanService::verify(std::nullopt); }), FanControlError::permissionDenied());
    EXPECT_EQ(thrown([] { RealFanService::verify(HelperReply::err("waking")); }), FanControlError::waking());
    EXPECT_EQ(thrown([] { RealFanService::verify(HelperReply::err("no fan 5")); }),
              FanControlError::smcError("no fan 5"));
}

TEST(RealFanServiceTest, NamesKeysByTableThenPrefix) {
    // The prefix is case-sensitive: TPCD is a power sensor, Tp0A a CPU one. The last two
    // characters become the suffix, and a key with no match is returned unchanged.
    struct Case {
        const char* key;
        const char* name;
    } cases[] = {{"TC0D", "CPU die"},
                 {"TW0P", "Wireless proximity"},
                 {"Tp0A", "CPU sensor 0A"},
                 {"Te05", "CPU sensor 05"},
                 {"TG1D", "GPU sensor 1D"},
                 {"TM0P", "Memory sensor 0P"},
                 {"TH0a", "Storage sensor 0a"},
                 {"TPCD", "Power sensor CD"},
                 {"TZ0P", "TZ0P"},
                 {"Tf04", "Tf04"}};
    for (const auto& c : cases)
        EXPECT_EQ(RealFanService::humanName(c.key), c.name);
}

TEST(RealFanServiceTest, CountsPhysicalCoresFromCpuinfo) {
    std::string twoCoresFourThreads;
    // Gives core ids 0, 1, 0, 1 under one physical id: four processor blocks but two distinct
    // pairs, so the result is 2.
    for (int cpu = 0; cpu < 4; ++cpu)
        twoCoresFourThreads += "processor\t: " + std::to_string(cpu) +
                               "\nphysical id\t: 0\ncore id\t\t: " + std::to_string(cpu % 2) +
                               "\nflags\t\t: fpu\n\n";
    EXPECT_EQ(RealFanService::physicalCores(twoCoresFourThreads), 2);
    // Without id lines the answer is empty, not 0 and not the number of processor blocks.
    EXPECT_EQ(RealFanService::physicalCores("processor : 0\nmodel name : x\n"), std::nullopt);
    // Asks about the machine running the test, so only a positive count can be expected.
    auto here = RealFanService::physicalCores();
    ASSERT_TRUE(here);
    EXPECT_GT(*here, 0);
}

} // namespace
