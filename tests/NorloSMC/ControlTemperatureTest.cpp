// The control temperature: which sensors stand for the CPU, and that the reading names the sensor it came
// from. Never a made-up value: with nothing to read, it is absent.
#include <gtest/gtest.h>

#include <map>

#include "NorloSMC/ControlTemperature.h"

using namespace norlo;

namespace {

// The keys come out in the order of the specs, so comparing them with an expected list checks the
// order as well as the membership.
std::vector<std::string> keysOf(const std::vector<SensorSpec>& specs) {
    std::vector<std::string> keys;
    for (const auto& spec : specs)
        keys.push_back(spec.key);
    return keys;
}

TEST(ControlTemperatureTest, TheChoiceFollowsWhatTheCatalogueHas) {
    struct Case {
        const char* what;
        std::vector<SensorSpec> catalogue;
        std::optional<std::string> hottestCore;
        std::vector<std::string> standIns;
        bool fromAnySensor;
    } cases[] = {
        {"an Intel Mac with the SMC's own hottest core",
         {{"TB0T", "Battery TS_MAX", true},
          {"TC0P", "CPU proximity", true},
          {"TCMz", "CPU hottest core", true}},
         "TCMz",
         {"TC0P"},
         false},
        {"CPU keys only, a folded member left out",
         {{"TC0D", "CPU die", true},
          {"Tp01", "CPU sensor 01", false},
          {"Tp02", "CPU core 1", true},
          {"TG0P", "GPU proximity", true}},
         std::nullopt,
         {"TC0D", "Tp02"},
         false},
        {"a driver that names its sensors: a CPU or SoC name stands for the CPU",
         {{"NAND Flash Temperature", "NAND Flash Temperature", true},
          {"SoC Die Temperature", "SoC Die Temperature", true},
          {"Battery Hotspot Temperature", "Battery Hotspot Temperature", true}},
         std::nullopt,
         {"SoC Die Temperature"},
         false},
        {"no CPU sensor at all: every sensor",
         {{"NAND Flash Temperature", "NAND Flash Temperature", true},
          {"WiFi/BT Module Temperature", "WiFi/BT Module Temperature", true}},
         std::nullopt,
         {"NAND Flash Temperature", "WiFi/BT Module Temperature"},
         true},
        {"nothing", {}, std::nullopt, {}, true},
    };
    for (const auto& c : cases) {
        auto choice = ControlTemperature::choose(c.catalogue);
        // The spec is reduced to its key, and an absent hottest core stays absent, so both sides
        // compare as optional strings.
        EXPECT_EQ(choice.hottestCore ? std::optional<std::string>(choice.hottestCore->key) : std::nullopt,
                  c.hottestCore)
            << c.what;
        EXPECT_EQ(keysOf(choice.standIns), c.standIns) << c.what;
        EXPECT_EQ(choice.fromAnySensor, c.fromAnySensor) << c.what;
    }
}

TEST(ControlTemperatureTest, TheReadingNamesItsSensor) {
    const std::vector<SensorSpec> apple = {
        {"NAND Flash Temperature", "NAND Flash Temperature", true},
        {"Battery Hotspot Temperature", "Battery Hotspot Temperature", true}};
    std::map<std::string, double> values = {{"NAND Flash Temperature", 41.75},
                                            {"Battery Hotspot Temperature", 33}};
    // The map is captured by reference, so later edits to it change what the same lookup gives. A
    // missing key stands for a sensor that cannot be read.
    auto value = [&](const std::string& key) -> std::optional<double> {
        auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<double>(found->second);
    };
    auto choice = ControlTemperature::choose(apple);
    EXPECT_EQ(ControlTemperature::read(choice, value),
              (ControlTemperature::Reading{41.75, "NAND Flash Temperature", "NAND Flash Temperature"}));
    // Only the values go; the choice made above still lists both sensors.
    values.clear();
    EXPECT_FALSE(ControlTemperature::read(choice, value)); // nothing read: no temperature at all

    // The SMC's hottest core while it reads; the CPU sensors stand in when it does not.
    const std::vector<SensorSpec> intel = {{"TC0P", "CPU proximity", true},
                                           {"TCMz", "CPU hottest core", true}};
    values = {{"TC0P", 61}, {"TCMz", 64}};
    choice = ControlTemperature::choose(intel);
    EXPECT_EQ(ControlTemperature::read(choice, value)->name, "CPU hottest core");
    // The choice still holds TCMz as its hottest core, so the fallback has to happen at read time:
    // with 64 gone, the reading is 61 from TC0P.
    values.erase("TCMz");
    EXPECT_EQ(ControlTemperature::read(choice, value),
              (ControlTemperature::Reading{61, "TC0P", "CPU proximity"}));
}

} // namespace
