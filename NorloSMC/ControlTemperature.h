#pragma once
// The control temperature: the one reading that curves, presets and the safety revert steer on, chosen the
// same way by the application's fan service and by the helper. Always a real reading: the SMC's own hottest
// CPU core ("TCMz") while it gives believable values; else the hottest primary CPU sensor of the catalogue,
// found by its key's family or, where the driver names sensors in words, by a name that says CPU or SoC;
// else, on a machine that lists no CPU sensor at all, the hottest reading there is.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NorloCore/SensorInventory.h"

namespace norlo {

struct ControlTemperature {
    static constexpr const char* hottestCoreKey = "TCMz";

    struct Choice {
        std::optional<SensorSpec> hottestCore; // "TCMz", when the catalogue has it
        std::vector<SensorSpec> standIns;      // whose hottest value stands in for it, in catalogue order
        bool fromAnySensor = false;            // no CPU sensor: stand-ins are every primary sensor
        bool operator==(const Choice&) const = default;
    };
    struct Reading {
        double celsius = 0;
        std::string key;  // the sensor's key in the catalogue
        std::string name; // its canonical name: what the status sentence and the command line name
        bool operator==(const Reading&) const = default;
    };
    // A key's believable value now, or absent.
    using Value = std::function<std::optional<double>(const std::string& key)>;

    static Choice choose(const std::vector<SensorSpec>& catalogue);
    // The control temperature now, with the sensor that gave it; absent when no chosen sensor gives a value.
    static std::optional<Reading> read(const Choice& choice, const Value& value);
};

} // namespace norlo
