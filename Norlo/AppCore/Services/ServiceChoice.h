#pragma once
// Choosing the fan back end at launch: the real service, or the simulation when asked or when the
// hardware cannot be reached.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "NorloSMC/FanService.h"
#include "NorloSMC/SmcMachine.h"

namespace norlo {

struct ServiceChoice {
    using Environment = std::function<std::optional<std::string>(const char*)>;
    // Opens the real fan service; null when the SMC cannot be opened.
    using RealFactory = std::function<std::shared_ptr<FanService>()>;

    // What the simulation switches ask for; absent when none is set.
    struct Simulation {
        int fanCount = 2;
        bool denseSensors = false;
        bool failedFan = false;
        bool parked = false;
        // The simulated temperatures' seed (NORLO_SIMULATED_SEED); at random when absent.
        std::optional<std::uint64_t> seed;
        bool operator==(const Simulation&) const = default;
    };

    static std::optional<Simulation> simulationSwitches(const Environment& env);
    // Fans shown when previewing a chassis family on the simulation.
    static int previewFanCount(const std::string& familyName);

    // What the machine is and which SMC driver serves it; SmcMachine::probe of this machine when not given.
    using Survey = std::function<SmcMachine::Facts()>;

    // The simulation when its switches ask for it; else the real service. Without one, the survey decides:
    // a machine with no SMC driver gets the simulation, labelled with the reason; a Mac never does: it gets a
    // service without fans or readings that says what is wrong.
    static std::shared_ptr<FanService>
    make(const Environment& env, const RealFactory& real,
         const std::function<std::optional<std::string>()>& hardwareIdentifier, const Survey& survey = {});

    // This machine's real fan service; an SMC driver that lists no fans gives a service without fans whose
    // sensors are real, carrying the note that says so. Null when no SMC opens.
    static std::shared_ptr<FanService> realService();
};

} // namespace norlo
