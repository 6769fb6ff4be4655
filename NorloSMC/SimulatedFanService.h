#pragma once
// The fan service of a machine that does not exist: fans that slew towards their targets, idle fans
// that wobble, a control temperature that drifts and answers the fans, and a fixed set of sensors.
// Every read first advances the simulation by the time passed since the previous one.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NorloSMC/FanService.h"

namespace norlo {

class SimulatedFanService : public FanService {
public:
    // Monotonic seconds (the system's uptime in the application).
    using Clock = std::function<double()>;
    // A uniformly random number in 0...1, both ends included.
    using UnitRandom = std::function<double()>;

    static constexpr double minRPM = 1200;
    static constexpr double maxRPM = 6200;
    static constexpr double idleRPM = 2180;
    static constexpr double idleWobble = 60;           // RPM amplitude of the idle sine
    static constexpr double idleWobbleDivisor = 9;     // seconds per radian of that sine
    static constexpr double slewRate = 900;            // RPM per second
    static constexpr double maxStepInterval = 0.5;     // seconds one step may cover
    static constexpr double tempPickInterval = 2.4;    // seconds between new temperature targets
    static constexpr double tempTargetLow = 63;        // °C
    static constexpr double tempTargetHigh = 74;       // °C
    static constexpr double initialTempTarget = 68;    // °C
    static constexpr double failedFanTarget = 2800;    // RPM, stored but never reached
    static constexpr double coolingDivisor = 800;      // RPM per °C of cooling
    static constexpr double coolingMin = -4;           // °C
    static constexpr double coolingMax = 14;           // °C
    static constexpr double wakeDelay = 4;             // seconds a parked machine needs to wake
    static constexpr double sensorCoupling = 0.28;     // how strongly sensors follow the control temperature
    static constexpr double sensorCouplingCentre = 68; // °C at which every sensor reads its base value

    // One simulated sensor: canonical name, SMC key, temperature at a control temperature of 68 °C.
    struct SensorRow {
        std::string name;
        std::string key;
        double base = 0;
        bool operator==(const SensorRow&) const = default;
    };
    // The 8 sensors every simulated machine has.
    static const std::vector<SensorRow>& baseSensors();
    // The 31 sensors a dense machine adds after them.
    static const std::vector<SensorRow>& denseExtras();

    // On the system's monotonic clock, with a generator seeded at random or, when given, with `seed`: two
    // machines started together with one seed draw the same temperatures (runs measured side by side).
    SimulatedFanService(int fanCount, bool denseSensors = false, bool failedFan = false, bool parked = false,
                        std::optional<std::uint64_t> seed = std::nullopt);
    // With the clock and random source given; unixOffset is the Unix time at clock reading 0 and only
    // sets the phase of the idle wobble.
    SimulatedFanService(int fanCount, bool denseSensors, bool failedFan, bool parked, Clock clock,
                        UnitRandom random, double unixOffset = 0);

    // Numbers for `random`, from a generator seeded with `seed`, else at random.
    static UnitRandom seededRandom(std::optional<std::uint64_t> seed);

    bool isSimulated() const override { return true; }
    // Why the simulation stands in for this machine's fans (SmcMachine::simulatedNote), when it does.
    void setStandInNote(std::string note) { standInNote_ = std::move(note); }
    std::optional<std::string> machineNote() const override { return standInNote_; }
    std::vector<FanInfo> fans() const override { return fans_; }
    std::optional<int> failedFanIndex() const override { return failedFanIndex_; }
    std::string sensorName() const override { return "CPU die average"; }
    std::optional<double> readRPM(int fanIndex) override;
    // Never absent.
    std::optional<double> readTemperature() override;
    std::vector<SensorReading> sensors() override;
    // Ignores an unknown fan. Throws FanControlError::waking while a parked machine wakes, and
    // smcError for a speed that is not a finite number.
    void setTarget(int fanIndex, double rpm) override;
    // Never throws.
    void setAuto(int fanIndex) override;

private:
    std::optional<std::string> standInNote_;
    struct FanState {
        double rpm = 0;
        std::optional<double> target; // absent: under system control, idling
        bool failed = false;
    };

    void step();                      // needs lock_
    double temperatureLocked() const; // needs lock_
    bool validIndex(int fanIndex) const {
        return fanIndex >= 0 && fanIndex < static_cast<int>(states_.size());
    }

    // Immutable after construction.
    std::vector<FanInfo> fans_;
    std::optional<int> failedFanIndex_;
    bool denseSensors_;
    bool parked_;
    Clock clock_;
    UnitRandom random_;
    double unixOffset_;

    // Read on the poll thread, written on the main thread: every access holds lock_.
    mutable std::mutex lock_;
    std::vector<FanState> states_;
    std::optional<double> wokenAt_;
    double tempTarget_ = initialTempTarget;
    std::optional<double> lastPick_; // absent: never, so the first step draws a target
    double lastStep_ = 0;
};

} // namespace norlo
