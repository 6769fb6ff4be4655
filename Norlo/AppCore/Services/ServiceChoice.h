#pragma once
// Choosing the fan back end at launch: the real service, or the simulation when asked or when the
// hardware cannot be reached.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "NorloSMC/FanService.h"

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

    static std::shared_ptr<FanService>
    make(const Environment& env, const RealFactory& real,
         const std::function<std::optional<std::string>()>& hardwareIdentifier);
};

} // namespace norlo
