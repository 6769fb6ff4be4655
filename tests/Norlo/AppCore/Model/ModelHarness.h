#pragma once
// Builds a SheetModel for tests: a scripted fan service, a clock the test moves, in-memory settings and
// saved configuration, its own notification object and a history file in a private temporary folder.

#include <memory>

#include <QTemporaryDir>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "tests/Norlo/AppCore/Model/FakeFanService.h"

namespace norlo {

// The model's private steps and state, for tests.
struct SheetModelProbe {
    static void tick(SheetModel& m, const SheetModel::Snapshot& s) { m.applyPoll(s); }
    static void frame(SheetModel& m) { m.frame(); }
    // What a poll's arrival does first while no view shows the display values.
    static void catchUp(SheetModel& m) { m.catchUpDisplay(); }
    static void beginPoll(SheetModel& m) { m.beginPoll(); }
    static bool pollInFlight(SheetModel& m) {
        std::lock_guard lock(m.pollMailbox_.mutex);
        return m.pollMailbox_.inFlight;
    }
    // A reading left by the poll queue that the main thread has not taken yet.
    static bool readingWaiting(SheetModel& m) {
        std::lock_guard lock(m.pollMailbox_.mutex);
        return m.pollMailbox_.snapshot.has_value();
    }
    static void setPollInFlight(SheetModel& m, bool value) {
        std::lock_guard lock(m.pollMailbox_.mutex);
        m.pollMailbox_.inFlight = value;
    }
    static std::map<int, CommandGate>& gates(SheetModel& m) { return m.steerGates_; }
    static std::map<int, FanHandoff>& handoffs(SheetModel& m) { return m.handoffs_; }
    static std::map<int, Spring>& commandSprings(SheetModel& m) { return m.commandSprings_; }
    static RampSmoothing steerSmoothing(const SheetModel& m) { return m.steerSmoothing_; }
    static const SensorAverage& steerAverage(const SheetModel& m) { return m.steerAverage_; }
    static void steer(SheetModel& m, int fanIndex, double rpm) { m.steer(fanIndex, rpm); }
    static double smoothedCommand(SheetModel& m, int fanIndex, double target) {
        return m.smoothedCommand(fanIndex, target);
    }
    static FanHandoff::Decision handoff(SheetModel& m, const FanInfo& fan, double ask) {
        return m.handoff(fan, ask).decision;
    }
    static void reassertAfterWake(SheetModel& m) { m.reassertAfterWake(); }
    static double sensorTarget(const SheetModel& m, double temperature) {
        return m.sensorTarget(temperature);
    }
    static double gpuTempNow(const SheetModel& m) { return m.gpuTempNow(); }
    static void setTempTarget(SheetModel& m, double t) { m.tempTarget_ = t; }
    static void setSpinUp(SheetModel& m, const SpinUp& s) { m.spinUp_ = s; }
    static void setFanDisplay(SheetModel& m, std::vector<double> rpms) {
        m.fanDisplayRpms_ = std::move(rpms);
    }
    static double presetAppliedAt(const SheetModel& m) { return m.presetAppliedAt_; }
    static std::map<Uuid, ChartAggregate>& chartSeries(SheetModel& m) { return m.chartSeries_; }
    static const std::set<std::string>& trackedKeys(const SheetModel& m) { return m.trackedSensorKeys_; }
    static void drainHistoryQueue(SheetModel& m) {
        m.historyQueue_->sync([] {});
    }
    static void drainPollQueue(SheetModel& m) {
        m.pollingQueue_->sync([] {});
    }
    // Beats of the poll rhythm waiting on the poll queue (one once started).
    static std::size_t pendingPollBeats(const SheetModel& m) { return m.pollingQueue_->delayedCount(); }
    // When the next beat of the poll rhythm is due; none while a beat runs.
    static std::optional<SerialQueue::TimePoint> nextPollBeat(const SheetModel& m) {
        return m.pollingQueue_->nextDue();
    }
    static QTimer* frameTimer(const SheetModel& m) { return m.frameTimer_; }
    // A poll on the real queue, as the beat starts one.
    static void pollNow(SheetModel& m) { m.beginPoll(); }
    static const std::set<int>& handBacksDue(const SheetModel& m) { return m.stuckFans_; }
    // The SMC stopped answering, as a hung poll would have found.
    static void loseSmc(SheetModel& m) {
        m.setSmcLost(true);
        m.refreshControlAvailability();
    }
};

namespace test {

class ManualClock : public Clock {
public:
    double uptimeValue = 1000;
    double nowValue = 800000000; // a date in 2026, seconds since 2001
    double uptime() const override { return uptimeValue; }
    double now() const override { return nowValue; }
    void advance(double seconds) {
        uptimeValue += seconds;
        nowValue += seconds;
    }
};

struct ModelHarness {
    std::shared_ptr<FakeFanService> service;
    ManualClock clock;
    UserDefaults defaults; // in memory: the settings' and the saved configuration's store
    AppEvents events;
    std::unique_ptr<AppSettings> settings;
    QTemporaryDir folder;
    HelperStatus helper = HelperStatus::current;
    bool root = false;
    std::map<std::string, std::string> environment;
    // Seconds a poll may take before the SMC counts as lost (the model's own bound when absent).
    std::optional<double> lostPollSeconds;

    explicit ModelHarness(std::shared_ptr<FakeFanService> fake = std::make_shared<FakeFanService>())
        : service(std::move(fake)) {
        settings = std::make_unique<AppSettings>(defaults, plainPlatform(events));
    }

    // A settings platform with no environment and metric units, reporting to `events`.
    static AppSettings::Platform plainPlatform(AppEvents& events) {
        AppSettings::Platform platform;
        platform.events = &events;
        platform.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        platform.usesUSMeasurementSystem = [] { return false; };
        return platform;
    }

    std::string historyPath() const { return (folder.path() + "/Norlo/history.bin").toStdString(); }

    SheetModel::Environment environmentFor() {
        SheetModel::Environment env;
        env.clock = &clock;
        env.settings = settings.get();
        env.savedConfig = &defaults;
        env.helperStatus = [this] { return helper; };
        env.isRoot = [this] { return root; };
        env.environment = [this](const char* name) -> std::optional<std::string> {
            auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        env.events = &events;
        env.historyStore = HistoryStore(folder.path().toStdString() + "/Norlo");
        env.randomSeed = 7;
        env.lostPollSeconds = lostPollSeconds;
        return env;
    }

    std::unique_ptr<SheetModel> make() { return std::make_unique<SheetModel>(service, environmentFor()); }
};

// A snapshot with one reading per fan.
inline SheetModel::Snapshot snapshot(std::optional<double> temperature, std::vector<double> fanRPMs,
                                     std::vector<SensorReading> sensors = {}) {
    SheetModel::Snapshot s;
    s.temperature = temperature;
    s.primaryRPM = fanRPMs.empty() ? std::nullopt : std::optional<double>(fanRPMs.front());
    s.fanRPMs = std::move(fanRPMs);
    s.sensors = std::move(sensors);
    return s;
}

} // namespace test
} // namespace norlo
