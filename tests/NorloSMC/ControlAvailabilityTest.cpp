/*
 * Checks the decisions on whether fans can be controlled, and the defaults of a fan service. One
 * function rates the helper from its files, handshake and build; another combines such a status
 * with root, simulation and a refused write. Both are ordered rules in which the first match
 * decides, so the tables hold rows where several rules would apply. The tests pass plain values,
 * so no helper has to be installed.
 */
#include <gtest/gtest.h>

#include "NorloSMC/ControlAvailability.h"
#include "NorloSMC/FanService.h"

using namespace norlo;

namespace {

struct AvailabilityCase {
    HelperStatus status;
    bool isRoot;
    bool isSimulated;
    bool refused;
    ControlAvailability expected;
};

TEST(ControlAvailabilityTest, RulesApplyInOrder) {
    using HS = HelperStatus;
    using CA = ControlAvailability;
    // The order shows where rules compete: a stale helper with a refused write stays helperStale,
    // because reinstalling the helper comes before judging the refusal. As root the helper's
    // status is skipped, but a refusal still counts.
    const AvailabilityCase cases[] = {
        // Simulation wins over everything, a refused write included.
        {HS::notInstalled, false, true, true, CA::available},
        {HS::stale, true, true, true, CA::available},
        // Root ignores the helper.
        {HS::notInstalled, true, false, false, CA::available},
        {HS::notInstalled, true, false, true, CA::refused},
        {HS::silent, true, false, false, CA::available},
        // By status.
        {HS::notInstalled, false, false, false, CA::needsHelper},
        {HS::silent, false, false, false, CA::helperSilent},
        {HS::stale, false, false, false, CA::helperStale},
        {HS::stale, false, false, true, CA::helperStale}, // the status wins over the refusal
        {HS::current, false, false, false, CA::available},
        {HS::current, false, false, true, CA::refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluateControlAvailability(c.status, c.isRoot, c.isSimulated, c.refused), c.expected)
            << toString(c.status) << " root=" << c.isRoot << " sim=" << c.isSimulated
            << " refused=" << c.refused;
    }
    EXPECT_TRUE(canControl(CA::available));
    EXPECT_FALSE(canControl(CA::refused));
}

struct StatusCase {
    bool files;
    std::optional<int> handshake;
    std::optional<std::string> helperBuild;
    std::optional<std::string> appBuild;
    HelperStatus expected;
};

TEST(HelperStatusTest, RulesApplyInOrder) {
    using HS = HelperStatus;
    // Missing files decide first, then a missing handshake, then a handshake other than 1. Builds
    // are compared last, and just when the app knows its own: "whatever" passes beside an unknown
    // app build, while an unknown helper build beside "abc" is stale.
    const StatusCase cases[] = {
        {false, 1, "abc", "abc", HS::notInstalled},
        {true, std::nullopt, "abc", "abc", HS::silent},
        {true, 2, "abc", "abc", HS::stale},
        {true, 2, std::nullopt, std::nullopt, HS::stale},
        {true, 1, std::nullopt, "abc", HS::stale},
        {true, 1, "abd", "abc", HS::stale},
        {true, 1, "abc", "abc", HS::current},
        {true, 1, "whatever", std::nullopt, HS::current},
        {true, 1, std::nullopt, std::nullopt, HS::current},
    };
    for (const auto& c : cases) {
        // An absent handshake is printed as -1 in the failure message; the call itself gets the
        // empty optional.
        EXPECT_EQ(evaluateHelperStatus(c.files, c.handshake, c.helperBuild, c.appBuild), c.expected)
            << "files=" << c.files << " handshake=" << c.handshake.value_or(-1);
    }
    EXPECT_TRUE(canControl(HS::current));
    EXPECT_FALSE(canControl(HS::stale));
}

// A service that provides neither optional requirement.
class MinimalService : public FanService {
public:
    // This class must stay instantiable with just these overrides. A new pure virtual member in
    // the base would stop it from compiling, which shows that the member is not optional.
    bool isSimulated() const override { return false; }
    std::vector<FanInfo> fans() const override { return {}; }
    std::string sensorName() const override { return "CPU die"; }
    std::optional<double> readRPM(int) override { return std::nullopt; }
    std::optional<double> readTemperature() override { return std::nullopt; }
    std::vector<SensorReading> sensors() override { return {}; }
    void setTarget(int, double) override {}
    void setAuto(int) override {}
};

TEST(FanServiceTest, DefaultsAndDisplayNames) {
    MinimalService service;
    EXPECT_FALSE(service.failedFanIndex().has_value());
    // A service that does not override this counts as controllable, so one that can lack access
    // has to say so itself.
    EXPECT_TRUE(service.canControl());
    FanInfo fan{0, "Left fan", "F0Ac", 1200, 6000};
    EXPECT_EQ(fan.displayName(), SensorNaming::display("Left fan"));
    // Makes sure the two namings differ for this fan; otherwise the line above would also pass
    // with the short form.
    EXPECT_NE(fan.displayName(), SensorNaming::shortFanDisplay("Left fan"));
}

} // namespace
