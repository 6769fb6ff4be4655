#pragma once
// The one interface through which the application sees the fan hardware, and its small value types.

#include <optional>
#include <string>
#include <vector>

#include "NorloCore/SensorNaming.h"

namespace norlo {

// One fan as the hardware reports it.
struct FanInfo {
    int index = 0;      // hardware index, the i of its SMC keys
    std::string name;   // canonical English name (SensorNaming::fanCanonical)
    std::string smcKey; // "F" + index + "Ac"
    double minRPM = 0;
    double maxRPM = 0;

    std::string displayName() const { return SensorNaming::display(name); }
    bool operator==(const FanInfo&) const = default;
};

// One temperature reading.
struct SensorReading {
    std::string name; // canonical English name: the key rules and choosers use
    std::string key;  // four-character SMC key (longer ones only in the simulation)
    double temp = 0;  // °C
    bool isPrimary = true;

    std::string displayName() const { return SensorNaming::display(name); }
    bool operator==(const SensorReading&) const = default;
};

class FanService {
public:
    virtual ~FanService() = default;

    virtual bool isSimulated() const = 0;
    // The fans, in hardware order.
    virtual std::vector<FanInfo> fans() const = 0;
    // Index of a fan known to have failed.
    virtual std::optional<int> failedFanIndex() const { return std::nullopt; }
    // Canonical name of the temperature readTemperature() returns.
    virtual std::string sensorName() const = 0;
    virtual std::optional<double> readRPM(int fanIndex) = 0;
    virtual std::optional<double> readTemperature() = 0;
    virtual std::vector<SensorReading> sensors() = 0;
    // Whether fan writes can be attempted now.
    virtual bool canControl() const { return true; }
    // Why the hardware takes no fan speeds from anyone (a driver that keeps the fans to itself), as a
    // sentence for the user that says what to turn on; absent when writes may be tried.
    virtual std::optional<std::string> controlUnavailableReason() const { return std::nullopt; }
    // Throws FanControlError.
    virtual void setTarget(int fanIndex, double rpm) = 0;
    // Throws FanControlError.
    virtual void setAuto(int fanIndex) = 0;
};

} // namespace norlo
