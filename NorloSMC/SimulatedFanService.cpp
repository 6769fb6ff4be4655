/*
 * Computes fan speeds and a control temperature from a clock and a random source, in place of
 * hardware. A read takes lock_, calls step() to move the state on to the clock's present, then
 * answers from it. setTarget and setAuto move no fan themselves: they change goals that later
 * reads approach. Heat and fans are coupled one way, as faster fans lower the temperature but the
 * temperature never changes a fan. fans_ and states_ are filled in the same order, so one index
 * serves both.
 */
#include "NorloSMC/SimulatedFanService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

#include "NorloSMC/FanControlError.h"

namespace norlo {

namespace {

// The zero point of this clock is arbitrary, so only differences between two readings mean
// anything.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double unixSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string number(int n) {
    return std::to_string(n);
}

} // namespace

const std::vector<SimulatedFanService::SensorRow>& SimulatedFanService::baseSensors() {
    static const std::vector<SensorRow> rows = {
        {"CPU die average", "TC0D", 68}, {"CPU performance core 1", "TC1C", 71},
        {"GPU die", "TG0D", 54},         {"Memory proximity", "Tm0P", 46},
        {"SSD controller", "TH0x", 41},  {"Battery TS_MAX", "TB0T", 33},
        {"Airflow left", "TaLP", 31},    {"Palm rest", "Ts0P", 29},
    };
    return rows;
}

const std::vector<SimulatedFanService::SensorRow>& SimulatedFanService::denseExtras() {
    static const std::vector<SensorRow> rows = [] {
        std::vector<SensorRow> out;
        // Core 1 is already in baseSensors(), so the count starts at 2. The base values cycle
        // through 69 to 73: n = 6 gives 73, n = 7 gives 69 again.
        for (int n = 2; n <= 11; ++n) {
            out.push_back({"CPU performance core " + number(n), "TC" + number(n) + "C", 69.0 + (n - 2) % 5});
        }
        for (int k = 1; k <= 4; ++k) {
            out.push_back({"CPU efficiency core " + number(k), "Tp0" + number(k), 60.0 + k});
        }
        for (int i = 1; i <= 4; ++i) {
            out.push_back({"GPU cluster " + number(i), "Tg0" + number(i), 50.0 + 2 * i});
        }
        const std::vector<SensorRow> fixed = {
            {"Heatsink left", "Tf06", 80},      {"Heatsink right", "Tf46", 78},
            {"Airflow right", "TaRP", 32},      {"Memory bank B", "Tm1P", 45},
            {"Memory controller", "TM0P", 48},  {"SSD NAND", "TH1x", 39},
            {"SSD proximity", "TH0P", 37},      {"Charger", "TPMP", 41},
            {"Power supply", "Tv0P", 44},       {"Battery cell 2", "TB1T", 32},
            {"Keyboard", "Ts1P", 30},           {"Trackpad", "Th0P", 28},
            {"Wireless proximity", "TW0P", 35},
        };
        out.insert(out.end(), fixed.begin(), fixed.end());
        return out;
    }();
    return rows;
}

SimulatedFanService::UnitRandom SimulatedFanService::seededRandom(std::optional<std::uint64_t> seed) {
    // The engine sits behind a shared pointer so that copies of the returned function continue one
    // sequence instead of each repeating it.
    auto engine = std::make_shared<std::mt19937_64>(seed ? *seed : std::random_device{}());
    // The upper end is included, as the temperature range is closed.
    auto unit = std::make_shared<std::uniform_real_distribution<double>>(0.0, std::nextafter(1.0, 2.0));
    return [engine, unit] { return (*unit)(*engine); };
}

// The offset is Unix time minus steady time, so a steady reading plus the offset gives Unix time
// again: with steady 100 and Unix 5100 it is 5000.
SimulatedFanService::SimulatedFanService(int fanCount, bool denseSensors, bool failedFan, bool parked,
                                         std::optional<std::uint64_t> seed)
    : SimulatedFanService(fanCount, denseSensors, failedFan, parked, steadySeconds, seededRandom(seed),
                          unixSeconds() - steadySeconds()) {}

SimulatedFanService::SimulatedFanService(int fanCount, bool denseSensors, bool failedFan, bool parked,
                                         Clock clock, UnitRandom random, double unixOffset)
    : denseSensors_(denseSensors), parked_(parked), clock_(std::move(clock)), random_(std::move(random)),
      unixOffset_(unixOffset) {
    // A negative count gives a machine without fans, which then has no failed fan either.
    int count = std::max(fanCount, 0);
    for (int i = 0; i < count; ++i) {
        fans_.push_back(
            FanInfo{i, SensorNaming::fanCanonical(i, count), "F" + number(i) + "Ac", minRPM, maxRPM});
    }
    if (failedFan && count > 0) {
        failedFanIndex_ = count - 1;
    }
    for (int i = 0; i < count; ++i) {
        // An absent failedFanIndex_ equals no index, so without a failed fan each one takes the
        // other branch.
        if (failedFanIndex_ == i) {
            states_.push_back(FanState{0, failedFanTarget, true});
        } else {
            states_.push_back(FanState{parked ? 0 : idleRPM, std::nullopt, false});
        }
    }
    // Without this the first step would measure from zero and could move the fans by a full capped
    // interval at once.
    lastStep_ = clock_();
}

void SimulatedFanService::step() {
    double now = clock_();
    // A clock that stood still or went back moves nothing (and never pushes a fan away from its goal).
    double dt = std::max(now - lastStep_, 0.0);
    lastStep_ = now;
    // If the clock goes back, the difference is negative and the old temperature target stays
    // until the clock has passed the last pick by more than the interval.
    if (!lastPick_ || now - *lastPick_ > tempPickInterval) {
        lastPick_ = now;
        // The clamp holds the target within its range even if a random source passed in strays
        // outside 0...1. A draw of 0.5 gives 63 + 0.5 * 11 = 68.5.
        double u = std::clamp(random_(), 0.0, 1.0);
        tempTarget_ = tempTargetLow + u * (tempTargetHigh - tempTargetLow);
    }
    // However long the pause between reads, one step moves a fan by at most 0.5 * 900 = 450 RPM.
    double maxStep = std::min(dt, maxStepInterval) * slewRate;
    double idle = parked_ ? 0 : idleRPM + idleWobble * std::sin((now + unixOffset_) / idleWobbleDivisor);
    for (auto& state : states_) {
        if (state.failed) {
            continue;
        }
        double goal = state.target.value_or(idle);
        double delta = goal - state.rpm;
        // Landing exactly on the goal once it is within reach keeps a fan from swinging back and
        // forth across it.
        if (std::abs(delta) <= maxStep) {
            state.rpm = goal;
        } else {
            state.rpm += delta > 0 ? maxStep : -maxStep;
        }
    }
}

double SimulatedFanService::temperatureLocked() const {
    double cooling = 0;
    for (const auto& state : states_) {
        if (!state.failed) {
            cooling += (state.rpm - idleRPM) / coolingDivisor;
        }
    }
    return tempTarget_ - std::clamp(cooling, coolingMin, coolingMax);
}

std::optional<double> SimulatedFanService::readRPM(int fanIndex) {
    std::lock_guard guard(lock_);
    // The step comes before the index check, so even a read of an unknown fan advances the
    // simulation.
    step();
    if (!validIndex(fanIndex)) {
        return std::nullopt;
    }
    return states_[static_cast<std::size_t>(fanIndex)].rpm;
}

std::optional<double> SimulatedFanService::readTemperature() {
    std::lock_guard guard(lock_);
    step();
    return temperatureLocked();
}

std::vector<SensorReading> SimulatedFanService::sensors() {
    std::lock_guard guard(lock_);
    step();
    step(); // the control temperature is read as a read of its own
    double t = temperatureLocked();
    std::vector<SensorReading> out;
    auto add = [&](const std::vector<SensorRow>& rows) {
        for (const auto& row : rows) {
            // A sensor follows 28 % of the control temperature's distance from 68: at t = 58 a
            // base of 71 reads 71 - 2.8 = 68.2.
            out.push_back(SensorReading{row.name, row.key,
                                        row.base + sensorCoupling * (t - sensorCouplingCentre), true});
        }
    };
    add(baseSensors());
    if (denseSensors_) {
        add(denseExtras());
    }
    return out;
}

void SimulatedFanService::setTarget(int fanIndex, double rpm) {
    std::lock_guard guard(lock_);
    if (!validIndex(fanIndex)) {
        return;
    }
    if (!std::isfinite(rpm)) {
        // A NaN goal would leave the fan's speed NaN for good.
        throw FanControlError::smcError("fan speed is not a finite number");
    }
    // The first command to a parked machine starts the wake and throws, and its speed is not
    // stored, so the caller has to send it again. If that call came at second 10, calls before
    // second 14 throw and one at 14 is accepted. wokenAt_ then stays set, so later commands pass
    // at once.
    if (parked_) {
        double now = clock_();
        double start = wokenAt_.value_or(now);
        wokenAt_ = start;
        if (now - start < wakeDelay) {
            throw FanControlError::waking();
        }
    }
    states_[static_cast<std::size_t>(fanIndex)].target = rpm;
}

void SimulatedFanService::setAuto(int fanIndex) {
    std::lock_guard guard(lock_);
    if (!validIndex(fanIndex)) {
        return;
    }
    states_[static_cast<std::size_t>(fanIndex)].target.reset();
    // Once no working fan has a target the machine counts as asleep again, and the next setTarget
    // waits the full delay. This also holds for a call made during the wake, when no target is
    // stored yet. Failed fans are passed over because theirs is set from the start and would
    // otherwise keep the machine awake.
    if (parked_ && std::all_of(states_.begin(), states_.end(),
                               [](const FanState& s) { return !s.target || s.failed; })) {
        wokenAt_.reset();
    }
}

} // namespace norlo
