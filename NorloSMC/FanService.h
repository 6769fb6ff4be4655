#pragma once
// The one interface through which the application sees the fan hardware, and its small value types.

#include <algorithm>
#include <cmath>
#include <map>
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
    // Four-character SMC key (longer ones only in the simulation); a sensor the hardware knows only by a
    // name has that name as its key, so charts and the history know it by it too.
    std::string key;
    double temp = 0; // °C
    bool isPrimary = true;

    std::string displayName() const { return SensorNaming::display(name); }
    // The key to show beside the name: none for a sensor known only by its name.
    std::string shownKey() const { return SensorNaming::isNameOnly(key, name) ? std::string() : key; }
    bool operator==(const SensorReading&) const = default;
};

// What the hardware holds for one fan, as read back: whether it is held at a target (forced) rather than
// left to the system, and the target. Each is absent where the hardware does not let it be read.
struct FanHold {
    std::optional<bool> forced;
    std::optional<double> target;
    bool operator==(const FanHold&) const = default;
};

// A speed a fan can really turn at: finite, not negative, and at most twice the fan's maximum. Anything
// else is a reading the driver garbled and counts as no reading, as an unbelievable temperature does.
inline std::optional<double> plausibleRPM(std::optional<double> rpm, const FanInfo& fan) {
    if (!rpm || !std::isfinite(*rpm) || *rpm < 0 || *rpm > 2 * std::max(fan.maxRPM, fan.minRPM))
        return std::nullopt;
    return rpm;
}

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
    // Fans the service lists and reads but must leave to the system, by index, each with why (a clause for
    // the user, marked with Lkey).
    virtual std::map<int, std::string> fansLeftToSystem() const { return {}; }
    // What the user must know about this machine's readings and fans, as a sentence marked with Lkey: that
    // they are simulated because the machine has no SMC driver, or what is wrong with a Mac's SMC and what
    // to do. Absent on a machine whose SMC is driven as it should be, and on a simulation asked for.
    virtual std::optional<std::string> machineNote() const { return std::nullopt; }
    // What the hardware holds for a fan now; nothing by default (a service that cannot read it back).
    virtual FanHold readHold(int /*fanIndex*/) { return {}; }
    // Throws FanControlError.
    virtual void setTarget(int fanIndex, double rpm) = 0;
    // Throws FanControlError.
    virtual void setAuto(int fanIndex) = 0;
    // Says, once per control tick, that the application is alive and watching the fans: a helper that
    // holds fans for it stops trusting it when this falls silent. Nothing where no helper is used.
    virtual void heartbeat() {}
};

} // namespace norlo
