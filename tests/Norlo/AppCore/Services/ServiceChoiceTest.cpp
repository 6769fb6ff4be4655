/*
 * Checks how the fan service is picked from the environment, a factory for the hardware service,
 * the machine's identifier and an optional survey of the machine. Each input is handed in as a
 * callable, so no real variables or hardware are needed: envOf turns a map into the environment
 * lookup, and FakeReal plays the working hardware service. One test covers only the reading of the
 * switches into a Simulation or nothing; the others pass the same kind of environment to make and
 * look at which service comes back.
 */
#include <map>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/ServiceChoice.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/SimulatedFanService.h"

using namespace norlo;

namespace {

// Answers isSimulated with false and does nothing when controlled, since the tests here look at
// the choice of service and not at fan control.
struct FakeReal : FanService {
    int count = 2;
    bool isSimulated() const override { return false; }
    std::vector<FanInfo> fans() const override {
        std::vector<FanInfo> out;
        for (int i = 0; i < count; ++i) {
            // The count is passed along with the index, so the name may depend on how many fans
            // there are. The third field for index 0 reads "F0Ac".
            out.push_back(
                {i, SensorNaming::fanCanonical(i, count), "F" + std::to_string(i) + "Ac", 1200, 6000});
        }
        return out;
    }
    std::string sensorName() const override { return "CPU hottest core"; }
    std::optional<double> readRPM(int) override { return 2000; }
    std::optional<double> readTemperature() override { return 50; }
    std::vector<SensorReading> sensors() override { return {}; }
    void setTarget(int, double) override {}
    void setAuto(int) override {}
};

ServiceChoice::Environment envOf(std::map<std::string, std::string> values) {
    // The map is moved into the closure, so the returned lookup owns its values and stays valid
    // after envOf returns. A name that is not in the map gives nullopt, which stands for an unset
    // variable.
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(ServiceChoiceTest, SimulationSwitches) {
    using Sim = ServiceChoice::Simulation;
    struct Case {
        std::map<std::string, std::string> env;
        // nullopt means that the variables ask for no simulation at all, which is not the same as
        // a Simulation with default values.
        std::optional<Sim> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{{"NORLO_FANS", "3"}}, Sim{3, false, false, false, std::nullopt}},
        {{{"NORLO_FANS", "three"}}, std::nullopt}, // not a number: not given
        {{{"NORLO_FANS", "0"}}, Sim{0, false, false, false, std::nullopt}},
        {{{"NORLO_FANS", "+2"}}, Sim{2, false, false, false, std::nullopt}},
        {{{"NORLO_SIMULATED", "true"}}, std::nullopt}, // only "1" forces it
        {{{"NORLO_SIMULATED", "1"}}, Sim{2, false, false, false, std::nullopt}},
        {{{"NORLO_SENSORS", "many"}}, Sim{2, true, false, false, std::nullopt}},
        {{{"NORLO_SENSORS", "Many"}}, std::nullopt},
        {{{"NORLO_FAILED_FAN", "1"}, {"NORLO_PARKED", "1"}}, Sim{2, false, true, true, std::nullopt}},
        // The seed goes with a simulation asked for otherwise; digits only, within 64 bits.
        {{{"NORLO_SIMULATED_SEED", "7"}}, std::nullopt},
        {{{"NORLO_SIMULATED", "1"}, {"NORLO_SIMULATED_SEED", "7"}}, Sim{2, false, false, false, 7}},
        {{{"NORLO_FANS", "1"}, {"NORLO_SIMULATED_SEED", "18446744073709551615"}},
         Sim{1, false, false, false, 18446744073709551615ULL}},
        {{{"NORLO_SIMULATED", "1"}, {"NORLO_SIMULATED_SEED", "18446744073709551616"}}, Sim{}},
        {{{"NORLO_SIMULATED", "1"}, {"NORLO_SIMULATED_SEED", "-7"}}, Sim{}},
        {{{"NORLO_SIMULATED", "1"}, {"NORLO_SIMULATED_SEED", ""}}, Sim{}},
    };
    for (const auto& c : cases) {
        // A rejected seed does not cancel the simulation: 18446744073709551616 is one past the
        // largest 64-bit value, yet that row still expects a Simulation, in its default form.
        EXPECT_EQ(ServiceChoice::simulationSwitches(envOf(c.env)), c.expected);
    }
}

TEST(ServiceChoiceTest, RealUnlessSimulatedOrUnreachableOrPreviewingAnotherChassis) {
    // Kept by the test so that pointers can be compared: equality shows that make handed back this
    // very object and not a wrapper around it.
    auto real = std::make_shared<FakeReal>();
    auto factory = [&] { return std::static_pointer_cast<FanService>(real); };
    // An empty pointer is how the factory reports that no hardware service could be had.
    auto none = [] { return std::shared_ptr<FanService>(); };
    auto laptopId = [] { return std::optional<std::string>("MacBookPro18,1"); };

    EXPECT_EQ(ServiceChoice::make(envOf({}), factory, laptopId), real);
    auto sim = ServiceChoice::make(envOf({{"NORLO_FANS", "3"}}), factory, laptopId);
    EXPECT_TRUE(sim->isSimulated());
    EXPECT_EQ(sim->fans().size(), 3u);

    auto fallback = ServiceChoice::make(envOf({}), none, laptopId);
    EXPECT_TRUE(fallback->isSimulated());
    EXPECT_EQ(fallback->fans().size(), 2u);

    // Previewing another family simulates its fans; naming the machine's own keeps the real service.
    auto studio = ServiceChoice::make(envOf({{"NORLO_XRAY", "  Studio\t"}}), factory, laptopId);
    // The blanks, the tab and the capital letter around the value do not keep it from being
    // recognised, and the reachable real service is passed over.
    EXPECT_TRUE(studio->isSimulated());
    EXPECT_EQ(studio->fans().size(), 2u);
    auto mini = ServiceChoice::make(envOf({{"NORLO_XRAY", "mini"}}), factory, laptopId);
    EXPECT_EQ(mini->fans().size(), 1u);
    EXPECT_EQ(ServiceChoice::make(envOf({{"NORLO_XRAY", "laptop"}}), factory, laptopId), real);
    EXPECT_EQ(ServiceChoice::make(envOf({{"NORLO_XRAY", "nonsense"}}), factory, laptopId), real);
    // The previewed family shapes the simulation even when no real service exists: four fans here,
    // where the plain fallback above had two.
    EXPECT_EQ(ServiceChoice::make(envOf({{"NORLO_XRAY", "neutral"}}), none, laptopId)->fans().size(), 4u);
}

// With no real service the survey decides: a PC gets the simulation, labelled with why; a Mac never does.
TEST(ServiceChoiceTest, OnlyAMachineWithoutAnSmcIsSimulated) {
    auto none = [] { return std::shared_ptr<FanService>(); };
    auto noId = [] { return std::optional<std::string>(); };
    SmcMachine::Facts pc;
    auto sim = ServiceChoice::make(envOf({}), none, noId, [&] { return pc; });
    EXPECT_TRUE(sim->isSimulated());
    EXPECT_EQ(sim->machineNote(), SmcMachine::simulatedNote());

    SmcMachine::Facts mac;
    // This one fact turns the outcome. The factory fails just as before, but the result is now an
    // unsimulated service without fans, sensors or a temperature.
    mac.appleSilicon = true;
    auto unserved = ServiceChoice::make(envOf({}), none, noId, [&] { return mac; });
    EXPECT_FALSE(unserved->isSimulated());
    EXPECT_TRUE(unserved->fans().empty());
    EXPECT_TRUE(unserved->sensors().empty());
    EXPECT_FALSE(unserved->readTemperature());
    // Asserted, because the next line dereferences the note.
    ASSERT_TRUE(unserved->machineNote());
    EXPECT_NE(unserved->machineNote()->find("macsmc_hwmon"), std::string::npos);
    EXPECT_THROW(unserved->setTarget(0, 2000), FanControlError);

    // Asked for, the simulation carries no note: nothing stands in for anything.
    auto asked = ServiceChoice::make(envOf({{"NORLO_SIMULATED", "1"}}), none, noId, [&] { return mac; });
    // The survey still reports the Mac, so an explicit request outranks it.
    EXPECT_TRUE(asked->isSimulated());
    EXPECT_FALSE(asked->machineNote());
}

} // namespace
