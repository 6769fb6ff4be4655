#include "Norlo/AppCore/Services/ServiceChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "NorloCore/ChassisFamily.h"
#include "NorloCore/ChassisSelection.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/SimulatedFanService.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/UnservedFanService.h"

namespace norlo {

namespace {

bool equals(const ServiceChoice::Environment& env, const char* name, const char* value) {
    auto v = env(name);
    return v && *v == value;
}

// A decimal integer with an optional sign and digits only.
std::optional<int> strictInt(const std::string& text) {
    // One sign at most, then digits. The limit applies to the size before the sign, so "-3" gives
    // -3, while "1001" and "-1001" both give nothing; what passes fits an int.
    std::string_view t(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    auto value = parseInteger(t);
    if (!value || *value > 1000) {
        return std::nullopt; // more fans than any machine has: not a count we simulate
    }
    return int(negative ? -*value : *value);
}

// Digits only, within 64 bits.
std::optional<std::uint64_t> strictSeed(const std::string& text) {
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. After 1844674407370955161 a last digit 5 still
        // fits and gives the 64-bit maximum, while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = (value * 10) + digit;
    }
    return value;
}

// What stands in where no real service opens, with the one line the log gets about it.
std::shared_ptr<FanService> standIn(const SmcMachine::Facts& facts) {
    const auto note = SmcMachine::note(facts).value_or(SmcMachine::simulatedNote());
    std::fprintf(stderr, "norlo: %s\n", note.c_str());
    // A simulation is offered only where the machine is no Mac and no SMC device was found;
    // otherwise made-up fans would hide a real fault.
    if (!facts.isMac() && !facts.device) {
        auto simulation = std::make_shared<SimulatedFanService>(2);
        simulation->setStandInNote(note);
        return simulation;
    }
    return std::make_shared<UnservedFanService>(note);
}

} // namespace

std::shared_ptr<FanService> ServiceChoice::realService() {
    const auto facts = SmcMachine::probe(SysfsRoot::current());
    // The special path is for a driver that lists no fans. With NORLO_SMC_SOCKET set, the ordinary
    // service is made whatever the probe says.
    if (SmcMachine::state(facts) != SmcMachine::State::driverWithoutFans || std::getenv("NORLO_SMC_SOCKET")) {
        return RealFanService::make();
    }
    RealFanService::Environment environment;
    environment.allowNoFans = true;
    environment.machineNote = SmcMachine::note(facts);
    // Logged before the environment is moved away below. In this state a note is expected to be
    // present.
    std::fprintf(stderr, "norlo: %s\n", environment.machineNote->c_str());
    return RealFanService::make(SMCConnection::open(), std::move(environment));
}

std::optional<ServiceChoice::Simulation> ServiceChoice::simulationSwitches(const Environment& env) {
    Simulation s;
    std::optional<int> fans;
    if (auto v = env("NORLO_FANS")) {
        fans = strictInt(*v);
    }
    s.denseSensors = equals(env, "NORLO_SENSORS", "many");
    s.failedFan = equals(env, "NORLO_FAILED_FAN", "1");
    s.parked = equals(env, "NORLO_PARKED", "1");
    bool forced = equals(env, "NORLO_SIMULATED", "1");
    // A NORLO_FANS text that strictInt() rejects counts as not given, so alone it starts no
    // simulation. "0" does count, and simulates a machine without fans.
    if (!forced && !fans && !s.denseSensors && !s.failedFan && !s.parked) {
        return std::nullopt; // a seed alone asks for no simulation
    }
    if (auto v = env("NORLO_SIMULATED_SEED")) {
        s.seed = strictSeed(*v);
    }
    // A negative count simulates a machine without fans.
    s.fanCount = fans ? std::max(0, *fans) : 2;
    return s;
}

int ServiceChoice::previewFanCount(const std::string& familyName) {
    auto family = parseChassisFamily(familyName);
    if (!family) {
        return 2;
    }
    switch (*family) {
    case ChassisFamily::miniSection:
        return 1;
    case ChassisFamily::neutral:
        return 4;
    case ChassisFamily::laptop:
    case ChassisFamily::imacChin:
    case ChassisFamily::studioSection:
        return 2;
    }
    return 2;
}

std::shared_ptr<FanService>
ServiceChoice::make(const Environment& env, const RealFactory& real,
                    const std::function<std::optional<std::string>()>& hardwareIdentifier,
                    const Survey& survey) {
    // Returns before the real factory is called, so a requested simulation does not open the
    // hardware through it.
    if (auto sim = simulationSwitches(env)) {
        return std::make_shared<SimulatedFanService>(sim->fanCount, sim->denseSensors, sim->failedFan,
                                                     sim->parked, sim->seed);
    }
    auto named = ChassisSelection::family(ChassisSelection::normalizedName(env("NORLO_XRAY").value_or("")));

    std::shared_ptr<FanService> service = real ? real() : nullptr;
    if (!service) {
        service = standIn(survey ? survey() : SmcMachine::probe(SysfsRoot::current()));
    }
    if (!named) {
        return service;
    }
    // Simulated fans say nothing about the machine, so they enter the resolution as 0.
    int fanCount = service->isSimulated() ? 0 : int(service->fans().size());
    auto resolved =
        ChassisFamilyRules::resolve(hardwareIdentifier ? hardwareIdentifier() : std::nullopt, fanCount);
    if (!service->isSimulated() && resolved == *named) {
        return service;
    }
    return std::make_shared<SimulatedFanService>(previewFanCount(std::string(toString(*named))));
}

} // namespace norlo
