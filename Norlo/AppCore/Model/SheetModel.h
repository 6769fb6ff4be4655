#pragma once
// The one central model of the application. It owns the fan service, holds every piece of state the
// screens show, polls the hardware once a second on its own queue, runs the control tick on the main
// thread and carries out every fan command. Screens change fans only through its operations.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "Norlo/AppCore/Model/Clock.h"
#include "Norlo/AppCore/Model/FrameCarrier.h"
#include "Norlo/AppCore/Model/HistoryBuffers.h"
#include "Norlo/AppCore/Model/PollRhythm.h"
#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/AppCore/Platform/SerialQueue.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "NorloCore/ChartAggregate.h"
#include "NorloCore/CommandGate.h"
#include "NorloCore/CustomChart.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/FanCurve.h"
#include "NorloCore/FanHandoff.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/HistoryStore.h"
#include "NorloCore/Lease.h"
#include "NorloCore/RampSmoothing.h"
#include "NorloCore/ReadingDebouncer.h"
#include "NorloCore/SensorAverage.h"
#include "NorloCore/SensorSeriesStore.h"
#include "NorloCore/SessionTotals.h"
#include "NorloCore/SpinUp.h"
#include "NorloCore/Spring.h"
#include "NorloCore/Uuid.h"
#include "NorloSMC/ControlAvailability.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/FanService.h"

class QTimer;

namespace norlo {

class AppEvents;
class AppSettings;
class DiscoveryModel;
class UserDefaults;

// Everything the model reads of its surroundings. Each member has a working default for the
// application; tests pass their own.
struct SheetModelEnvironment {
    // Uptime and wall clock; none: the system's.
    const Clock* clock = nullptr;
    // The settings the model reads on use (smoothing, safety cutoff, charts, presets, restore at login,
    // unit, welcome); none: AppSettings::shared().
    AppSettings* settings = nullptr;
    // Where the applied configuration is saved ("norlo.saved." keys); none: the settings' own defaults.
    UserDefaults* savedConfig = nullptr;
    // The installed helper as the application sees it; none: the helper status query.
    std::function<HelperStatus()> helperStatus;
    // Whether the process's real user id is 0; none: getuid() == 0.
    std::function<bool()> isRoot;
    // The process environment; none: getenv.
    std::function<std::optional<std::string>(const char*)> environment;
    // Notifications ("norloHelperInstalled" observed, "norloWelcomeVisibilityChanged" posted);
    // none: AppEvents::shared().
    AppEvents* events = nullptr;
    // The history file; none: "history.bin" in the user's data folder.
    std::optional<HistoryStore> historyStore;
    // Seed of the synthetic start-up history; none: a random one.
    std::optional<std::uint64_t> randomSeed;
    // Whether the display values glide toward each reading. Off when the user asked to reduce motion: they
    // then take each reading at the tick, so they are published once per reading instead of at every step
    // of an easing nobody is meant to see, and the display frame runs only while a lease counts down.
    bool easeDisplay = true;
    // The interface's frame beat, which the display frame rides while it runs (it must outlive the model);
    // none: the frame always wakes on its own timer.
    FrameCarrier* frameCarrier = nullptr;
    // Seconds a poll may take before the SMC counts as lost; none: SheetModel::lostPollSeconds.
    std::optional<double> lostPollSeconds;
};

class SheetModel : public QObject {
    Q_OBJECT
public:
    // The global control mode. `auto` is a C++ keyword: the system-controlled case is `automatic`
    // (raw value 0, text "auto").
    enum class Mode { automatic = 0, constant = 1, sensor = 2 };
    enum class AirflowMode { off = 0, simple = 1, advanced = 2 };
    enum class WindowScreen { overview = 0, fans = 1, presets = 2, sensors = 3, history = 4, settings = 5 };
    // Where the speed shown for a fan comes from.
    enum class SpeedSource { system, steered, held };

    using HistoryBuffers = norlo::HistoryBuffers;

    // What a lease puts back when it ends. Per-fan modes and targets are not part of it.
    struct Restoration {
        Mode mode = Mode::sensor;
        std::optional<Mode> appliedMode;
        std::optional<FanPreset> preset;
        std::optional<CustomPreset> custom;
        double constRpm = 0;
        std::vector<CurvePoint> curvePoints; // on the model's own grid
        bool operator==(const Restoration&) const = default;
    };
    using ModelLease = Lease<Restoration>;

    // One hardware read, handed from the poll queue to the control tick.
    struct Snapshot {
        std::optional<double> temperature;
        std::optional<double> primaryRPM;
        std::vector<double> fanRPMs; // one per fan position
        std::vector<SensorReading> sensors;
        // What the hardware holds for each fan position, on the polls that read it back; else empty.
        std::vector<FanHold> holds;
        bool operator==(const Snapshot&) const = default;
    };

    // How one fan took a command's write: landed (or being woken, which repeats it), or refused and why.
    struct FanOutcome {
        int fanIndex = 0;
        bool landed = true;
        bool wasTarget = true; // a target write; else a hand-back
        std::string reason;    // the refusal
        bool operator==(const FanOutcome&) const = default;
    };

    // One command of the user's (from the interface or the command line), carried out so that a refusal
    // changes nothing: the outermost scope remembers the configuration, and when it ends a fan that
    // refused its target is handed back and shown with the system; when no fan took the command at
    // all, the lease, the modes, the targets and the selection are put back as they were. Scopes nest;
    // only the outermost decides.
    class CommandScope {
    public:
        explicit CommandScope(SheetModel& model);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
        // Settles the command now; every fan write it made, in order (empty for an inner scope).
        std::vector<FanOutcome> finish();

    private:
        struct Saved;
        SheetModel& model_;
        bool outer_;
        bool finished_ = false;
        std::unique_ptr<Saved> saved_;
    };

    using Environment = SheetModelEnvironment;

    // --- constants ---
    static constexpr double defaultTemperature = 68; // °C when no temperature can be read
    static constexpr double failedFanRPM = 2800;     // target of a fan the service reports as failed
    static constexpr int syntheticSamples = 50;      // made-up history shown before a real one exists
    static constexpr int debounceWindow = 5;         // readings per fan debouncer
    static constexpr double debounceDeadband = 40;   // RPM
    static constexpr double respondingRPM = 50;      // a commanded fan showing less has failed
    static constexpr std::size_t sparkLength = 14;   // temperatures kept per sensor sparkline
    static constexpr std::int64_t historySaveTicks = 300;
    static constexpr std::int64_t availabilityTicks = 5;
    static constexpr std::int64_t feedTicks = 2;
    // Every this many polls, the fans' modes and targets are read back and compared with what was written.
    static constexpr std::int64_t readBackTicks = 3;
    // A read-back that disagrees is believed only when a second one, this long after it and with no write
    // to the fan between, still does (a driver may cache a value, and firmware takes a moment to adopt a
    // target).
    static constexpr double holdConfirmSeconds = 2;
    // RPM a target read back may differ from the one written (drivers round).
    static constexpr double holdTolerance = 5;
    // A fan found not holding what it was told is written again this many times in a row; after that it is
    // given back to the system, and the model says so.
    static constexpr int maxRewrites = 2;
    // A poll not done within this many seconds: the SMC counts as lost.
    static constexpr double lostPollSeconds = 5;
    // The object name of the timer that watches for it.
    static constexpr const char* lostWatchName = "norlo-smc-watch";
    static constexpr int pollIntervalMs = 1000;
    static_assert(pollIntervalMs > 0);
    static constexpr int frameIntervalMs = 100;
    static constexpr double frameStep = 0.1;           // seconds per display frame
    static constexpr double tickStep = 1.0;            // seconds per control tick
    static constexpr double leaseRoundingSlack = 1e-9; // seconds of a lease that count as none left
    static constexpr int maxCatchUpSteps = 36000;      // an hour of frames; a longer gap restarts the count
    static constexpr double frameCountSlack = 1e-6;    // frames; uptime sums of tenths are not exact
    // A carrier's pass this close before a due frame serves it (the pulse counts whole milliseconds).
    static constexpr double frameDueSlack = 0.002;
    static constexpr std::int64_t historyLoadCapacity = 88200;
    static constexpr double boostSeconds = 60; // the interface's boost
    static constexpr const char* pollQueueLabel = "app.norlo.smc-poll";
    static constexpr const char* historyQueueLabel = "app.norlo.history";
    static constexpr const char* historyFileName = "history.bin";

    // Builds the model over a fan service: reads the fans, the first temperature and speeds, seeds the
    // display springs, debouncers and a short made-up history, and commands a fan the service reports as
    // failed. Main thread. Does nothing else until start().
    explicit SheetModel(std::shared_ptr<FanService> service, Environment environment = {},
                        QObject* parent = nullptr);
    ~SheetModel() override;

    // A built-in preset's reference points mapped into a fan grid (speeds rounded to 20 RPM).
    static std::vector<CurvePoint> scaled(const std::vector<CurvePoint>& points, const FanGrid& grid);
    // Speed for a fraction of a range: at most 1, the last 10 RPM snap to the top, 20-RPM steps.
    static double speedFromFraction(double fraction, double lo, double hi);

    // --- fixed state ---
    FanService& service() const { return *service_; }
    const std::shared_ptr<FanService>& sharedService() const { return service_; }
    const FanInfo& fan() const { return fan_; }
    const FanGrid& grid() const { return grid_; }
    SensorsFeed& sensorsFeed() const { return *sensorsFeed_; }

    // --- published state (each setter announces the change; none touches the hardware) ---
    Mode mode() const { return mode_; }
    void setMode(Mode value);
    const FanCurve& curve() const { return curve_; }
    void setCurve(const FanCurve& value);
    const std::optional<FanPreset>& preset() const { return preset_; }
    void setPreset(const std::optional<FanPreset>& value);
    const std::optional<CustomPreset>& customPreset() const { return customPreset_; }
    void setCustomPreset(const std::optional<CustomPreset>& value);
    double constRpm() const { return constRpm_; }
    // The plain store of `constRpm` (setConstRpm is the fraction operation).
    void setConstRpmValue(double value);
    bool controlDenied() const { return controlDenied_; }
    // How many fan writes were refused so far (waking not counted), and the last refusal's text: a caller
    // that needs to know whether its command reached the fans compares the count before and after.
    int refusedWrites() const { return refusedWrites_; }
    const std::string& lastRefusal() const { return lastRefusal_; }
    void setControlDenied(bool value);
    bool fansWaking() const { return fansWaking_; }
    void setFansWaking(bool value);
    const SpinUp& spinUp() const { return spinUp_; }
    void setSpinUp(const SpinUp& value);
    ControlAvailability controlAvailability() const { return controlAvailability_; }
    void setControlAvailability(ControlAvailability value);
    // The SMC stopped answering: a poll has not come back within the bound. Fans Norlo commanded were
    // handed back; nothing is commanded until a poll comes back.
    bool smcLost() const { return smcLost_; }
    // Whether a poll has been reading for longer than `seconds` (or the SMC is lost): its thread must not
    // be waited for. Any thread.
    bool readingHangs(double seconds);
    // The hardware did not keep the speeds written to it, even when written again, so the fans were given
    // back to the system. Until the next command lands.
    bool holdsLost() const { return holdsLost_; }
    // Why fans cannot be commanded now, as a sentence for the user, when the model itself knows (the SMC
    // is lost, or did not keep its speeds); absent otherwise.
    std::optional<std::string> controlProblem() const;
    // What each fan did with the last command run in a CommandScope.
    const std::vector<FanOutcome>& lastOutcomes() const { return lastOutcomes_; }
    bool showingWelcome() const { return showingWelcome_; }
    void setShowingWelcome(bool value);
    const std::optional<Mode>& appliedMode() const { return appliedMode_; }
    void setAppliedMode(const std::optional<Mode>& value);
    const std::optional<ModelLease>& lease() const { return lease_; }
    void setLease(const std::optional<ModelLease>& value);
    double averageRpm() const { return averageRpm_; }
    void setAverageRpm(double value);
    const std::vector<SensorReading>& sensorsList() const { return sensorsList_; }
    void setSensorsList(const std::vector<SensorReading>& value);
    WindowScreen windowNav() const { return windowNav_; }
    void setWindowNav(WindowScreen value);
    int selectedFan() const { return selectedFan_; }
    void setSelectedFan(int value);
    bool linkedFans() const { return linkedFans_; }
    void setLinkedFans(bool value);
    const SessionTotals& totals() const { return totals_; }
    void setTotals(const SessionTotals& value);
    AirflowMode airflowMode() const { return airflowMode_; }
    void setAirflowMode(AirflowMode value);
    const std::vector<Mode>& fanModes() const { return fanModes_; }
    void setFanModes(const std::vector<Mode>& value);
    const std::vector<double>& fanTargets() const { return fanTargets_; }
    void setFanTargets(const std::vector<double>& value);
    const HistoryBuffers& history() const { return history_; }
    void setHistory(const HistoryBuffers& value);
    bool revertBannerVisible() const { return revertBannerVisible_; }
    void setRevertBannerVisible(bool value);
    const std::string& revertedConfigName() const { return revertedConfigName_; }
    void setRevertedConfigName(const std::string& value);

    // Published by the display frame, by hand, with displayChanged().
    double displayTemp() const { return displayTemp_; }
    double autoRpm() const { return autoRpm_; }
    const std::vector<double>& fanDisplayRpms() const { return fanDisplayRpms_; }

    // The clock the model stamps its samples with (views measure the time since the last one on it).
    const Clock& clock() const { return *clock_; }

    // --- plain state ---
    std::optional<ControlAvailability> pinnedAvailability() const { return pinnedAvailability_; }
    // Set by the artwork export: replaces every evaluated availability.
    void setPinnedAvailability(std::optional<ControlAvailability> value) { pinnedAvailability_ = value; }
    std::int64_t pollCounter() const { return pollCounter_; }
    double tempTarget() const { return tempTarget_; }
    double revertDate() const { return revertDate_; }
    std::optional<Mode> revertedMode() const { return revertedMode_; }
    double revertTemp() const { return revertTemp_; }
    const std::map<std::string, std::vector<double>>& sensorSparks() const { return sensorSparks_; }
    const std::vector<double>& lastRawRPMs() const { return lastRawRPMs_; }
    const std::vector<double>& fanReadTargets() const { return fanReadTargets_; }

    // --- poll cycle and display frame ---
    // Arms the 1 s poll beat (kept by the poll queue, so the main thread wakes only when a reading
    // arrives), the 0.1 s frame timer and the helper-installed observer, then checks control, restores the
    // history, begins the first poll and restores the saved configuration. Only the first call acts.
    void start();
    bool isStarted() const { return frameTimer_ != nullptr; }

    // --- who is looking ---
    // The display frame runs only while a view that shows the display values (displayTemp, autoRpm,
    // fanDisplayRpms, the lease's countdown) is visible, and, when the display does not ease, only while a
    // lease counts down; a view that animates its way out stays registered until it is hidden. With nothing
    // shown, each poll brings the display values and the lease countdown to where the frame would have taken
    // them, so the tray's text, the command line's status and lease ends stay right to within a poll while
    // the application wakes only for its polls. A view calls addDisplayViewer() when it becomes visible and
    // removeDisplayViewer() when it hides, once each (GUI views use ShowsDisplayValues, which does this for a
    // widget). Main thread only.
    void addDisplayViewer();
    void removeDisplayViewer();
    int displayViewers() const { return displayViewers_; }
    // True while the display frame runs, on its own timer or riding the frame carrier's beat.
    bool frameRunning() const { return frameOn_; }
    // One synchronous read and tick on the calling thread, for callers without timers.
    void refreshOnce();
    // The display values at once where the frame's easing ends: the last readings, with the springs at
    // rest. For a still picture of a model that never started its frame. A lease's countdown is not
    // touched.
    void settleDisplay();
    // One poll's reads, in order: temperature, the primary fan, each fan (a fan that does not answer keeps
    // its entry of `fallback`, else 0), the sensors. Runs on any thread; touches no model state.
    static Snapshot readSnapshot(FanService& service, int primaryIndex, const std::vector<FanInfo>& fans,
                                 const std::vector<double>& fallback, bool readHolds = false);
    // Re-evaluates whether fans can be commanded and re-applies the configuration (helper installed).
    void recheckControl();

    // --- fan command path ---
    // Writes a speed (limited to the fan's range) and records it in the fan's gate. Throws FanControlError.
    // A speed that is not a finite number is never written: it is dropped with a warning.
    void commandFan(int fanIndex, double rpm);
    // Writes a target and records whether it landed (noteWrite). Throws FanControlError.
    void writeTarget(int fanIndex, double speed);
    // Holds the fan of mode slot `mode` at its constant target; a refusal is noted, not thrown.
    void holdConstantFan(std::size_t mode, const FanInfo& fan);
    // Hands a fan back to the system. Throws FanControlError.
    // A refused hand-back is owed (noteStuck) unless `owedIfRefused` is false: a second try behind a
    // refused target, whose fan the service's own sequence already handed back, or never took.
    void commandAuto(int fanIndex, bool owedIfRefused = true);
    double clampToHardware(double rpm, int fanIndex) const;
    // A write landed: clears the waking and refused states.
    void noteLanded();
    // A write failed: waking fans are retried; anything else is a refusal of control.
    void note(const FanControlError& error);
    void refreshControlAvailability();
    // A hand-back the hardware refused: the fan stays held, and is owed the hand-back; said in the log and
    // on the band.
    void noteStuck(int fanIndex, const FanControlError& error);
    // Writes every owed hand-back again (the availability check, and while the SMC does not answer).
    void retryStuckHandBacks();
    // Whether the machine was suspended since the last look; a resume seen on the clocks.
    bool resumedSinceLastLook();
    // The user takes a fan by hand: ends a lease and switches to constant mode without a preset.
    void takeManualControl();
    bool isHandedBack(int position) const;

    // --- what the band, the command line's status and the log say beyond availability ---
    // The sentence the control-status band shows besides the availability's own, localised: the machine's
    // note (a simulation standing in, a Mac's SMC that is missing or lists no fans), fans whose hand-back the
    // hardware refused, why the driver takes no speeds, or fans left to the system. Absent when all is well.
    std::optional<std::string> controlNote() const;
    // Fans owed a hand-back to the system: refused by the hardware, or given back while the SMC did not
    // answer. Each is handed back again on the availability check (and while the SMC is lost) until that
    // lands or a read-back shows it with the system, or until it is commanded again.
    const std::set<int>& stuckFans() const { return stuckFans_; }
    // Whether this fan is left to the system whatever the model is told (FanService::fansLeftToSystem):
    // it is read and shown, never written.
    bool isLeftToSystem(int fanIndex) const;
    // Whether a control temperature has been read: until then no temperature is a reading, nothing is
    // steered on one, and the texts say so.
    bool hasTemperature() const { return hasTemperature_; }
    // The machine woke from suspend, which neither kernel driver survives with its fans held: every fan
    // under command is written again (held fans now, steered fans on the next tick).
    void systemResumed();

    // --- operations ---
    // Chooses the global mode and applies it at once (every fan when linked, else the selected one).
    void setGlobalMode(Mode mode);
    // Holds a fan, or every working linked fan, at a fraction of its range, written at once. False (and
    // nothing changed) for a fraction that is not a finite number.
    bool setFan(int position, double fraction, bool alone);
    // Sets constRpm from a fraction of the grid's range; writes nothing. False for a non-finite fraction.
    bool setConstRpm(double fraction);
    // Hands every fan back to the system (during a boost only the boost's restoration changes).
    void returnToAuto();
    // Hands one fan back; mode and saved configuration stay.
    void setFanAuto(int position);
    // Commands the listed fan positions (every fan when absent) by the global mode.
    void apply(const std::optional<std::vector<int>>& positions = std::nullopt);
    void applyPreset(FanPreset preset);
    void applyCustomPreset(const CustomPreset& preset);
    void movePoint(int index, double temp, double rpm);
    void addPoint(double temp);
    void removePoint(int index);
    // Runs the safety revert as if the CPU had reached 98 °C (banner demonstrations).
    void simulateCritical();
    bool isFanFailed(int position) const;
    bool isSpinningUp(int position) const;
    // The ascending fan positions the model counts as answering (the ones the history's mean speed uses).
    std::vector<int> respondingFanIndices() const;
    SpeedSource speedSource(int position) const;
    // Shows the first-run welcome once per user (never on the simulated service).
    void presentWelcomeIfUnseen();
    // The welcome screen's sensor discovery over this model's fan service: made on first use and kept;
    // it reveals every sensor at once when NORLO_SNAPSHOT is set (artwork wants the finished state).
    DiscoveryModel& welcomeDiscovery();

    // --- leases ---
    // Starts a lease (absent seconds: held until ended), or re-arms an active one keeping what it restores.
    // A boost writes every fan's maximum at once.
    void armLease(LeaseKind kind, std::optional<double> seconds);
    void endLease(bool restoring);
    // Holds one fan position (or every fan) at a speed limited to its range, in constant mode, at once.
    // False when no position was left or the speed is not a finite number.
    bool holdSpeed(double rpm, std::optional<int> fanPosition = std::nullopt);
    // Selects a built-in preset in sensor mode and applies it at once, keeping an armed lease.
    void applyPresetFromRemote(FanPreset preset);
    // The interface's boost control: ends an active lease restoring it, else starts a 60 s boost.
    void toggleBoost();
    bool leaseActive() const;
    bool leaseIsHeld() const;
    double leaseFraction() const;
    std::optional<std::string> leaseLabel() const;
    bool boostActive() const;

    // --- persistence ---
    void saveAppliedConfig(std::optional<Mode> mode = std::nullopt);
    void restoreSavedConfig();
    // Saves both histories; blocking waits until the file is written. Never for the simulated service.
    void saveHistory(bool blocking);
    void restoreHistory();

    // --- chart series ---
    // Brings the recorded sensor keys and the charts' aggregates into line with the custom charts.
    void refreshChartSeries();
    std::vector<double> series(const CustomChart& chart) const;
    std::size_t sampleCount(const CustomChart& chart) const;
    // Fills charts with given values (the artwork export).
    void seedChartSeries(const std::vector<std::pair<CustomChart, std::vector<double>>>& seeds);
    const SensorSeriesStore& customSeries() const { return customSeries_; }

    // --- status texts ---
    // What the fans do, in a sentence or two: the configuration's own sentence, and each fan that does
    // otherwise (handed back while the others are held or steered) named after it.
    std::string summary() const;
    // The sentences for the fans that are with the system while the configuration holds or steers others
    // ("Right fan is with the system."); empty when every fan does what the configuration says.
    std::string fansApart() const;
    // The fans (positions) with the system while the configuration, once applied, holds or steers: none
    // of Norlo's targets stands on them. Fans only monitored are not counted.
    std::vector<std::size_t> fansWithTheSystem() const;
    std::string revertBannerText() const;
    std::optional<std::string> activeRuleSummary() const;
    std::optional<std::string> configurationID() const;
    std::optional<std::string> configurationName() const;

signals:
    // Every publication emits its own signal and then changed().
    void changed();
    void modeChanged();
    void curveChanged();
    void presetChanged();
    void customPresetChanged();
    void constRpmChanged();
    void controlDeniedChanged();
    void fansWakingChanged();
    void spinUpChanged();
    void controlAvailabilityChanged();
    void showingWelcomeChanged();
    void appliedModeChanged();
    void leaseChanged();
    void averageRpmChanged();
    void sensorsListChanged();
    void windowNavChanged();
    void selectedFanChanged();
    void linkedFansChanged();
    void totalsChanged();
    void airflowModeChanged();
    void fanModesChanged();
    void fanTargetsChanged();
    void historyChanged();
    void revertBannerVisibleChanged();
    void revertedConfigNameChanged();
    // displayTemp, autoRpm and fanDisplayRpms moved (at most once per frame).
    void displayChanged();
    void smcLostChanged();
    void holdsLostChanged();

private:
    friend struct SheetModelProbe; // tests reach the tick, the frame and the steering state

    void publish(void (SheetModel::*signal)());
    double uptime() const { return clock_->uptime(); }
    double now() const { return clock_->now(); }
    AppSettings& settings() const { return *settings_; }
    std::optional<FanInfo> fanWithIndex(int fanIndex) const;
    std::optional<std::size_t> positionOf(int fanIndex) const;
    bool isResponding(std::size_t position, const std::vector<FanInfo>& fans) const;
    void seedHistory(double temperature, double primaryRPM);

    // Command path helpers.
    void steer(int fanIndex, double rpm);
    double smoothedCommand(int fanIndex, double target);
    struct HandoffOutcome {
        FanHandoff::Decision decision;
        bool wasReleased = false;
    };
    HandoffOutcome handoff(const FanInfo& fan, double ask);
    void expectSpinUp(int fanIndex);
    void reassertAfterWake();
    void applyBoostToHardware();
    CommandGate newGate() const;

    // Leases.
    Restoration currentRestoration() const;
    void updateBoostRestore(std::optional<Mode> appliedMode);

    // Poll and tick.
    // What a read needs of the main thread's state: the primary fan, the fans and, for a fan that does
    // not answer, its last debounced reading.
    struct PollInputs {
        int primary = 0;
        std::vector<FanInfo> fans;
        std::vector<double> fallback;
        bool readHolds = false;
    };
    PollInputs pollInputs() const;
    // One poll begun on the main thread (the first one, at start): dropped while a read is in flight.
    void beginPoll();
    // Poll queue: reads with the given inputs and leaves the reading in the mailbox, waking the main
    // thread.
    void readIntoMailbox(const PollInputs& inputs);
    // Poll queue: one beat of the poll rhythm. Reads with the inputs the main thread left after its last
    // tick unless a read is still in flight (the beat is dropped), then posts the next beat.
    void pollBeat(SerialQueue& queue, PollRhythm rhythm);
    // Runs on the main thread when the poll queue has left a read in the mailbox (woken by pollWake_).
    void takePoll();

    // The control tick on a reading; without easing, the display values then follow it at once.
    void applyPoll(const Snapshot& snapshot);
    void runTick(const Snapshot& snapshot);
    void frame();
    // One frame's step of the springs and the lease countdown; true when a display value moved. Emits
    // displayChanged/changed only through the callers.
    bool stepDisplay();
    // Brings the figures' aims up to the latest readings (a reading that is not a finite number keeps
    // the aim it had).
    void aimDisplay();
    // The debounced reading of the fan at a position, 0 when there is none.
    double fanReadTarget(std::size_t position) const;
    double stepToward(Spring& spring, double target, double response, double damping) const;
    // Whether the frame timer should run: a view shows the display values and the frame has work.
    bool frameWanted() const;
    // Starts or stops the display frame as frameWanted() says.
    void syncFrame();
    // The frame's own timer fired.
    void frameTimerFired();
    // The carrier's pass: serves the frame if it is due.
    void carrierBeat();
    // Whether the frame rides the carrier's beat now rather than its own timer.
    bool ridingCarrier() const;
    // After the carrier started or stopped: the frame's own timer runs exactly while the frame runs and
    // does not ride, its next fire at the frame's due time.
    void placeFrame();
    // With the frame stopped: runs the steps the frame would have run since it stopped (or since the last
    // catch-up), announcing the display once.
    void catchUpDisplay();
    // Starts the display frame afresh at this moment, so that a lease counted in frames gets all of its own.
    void restartDisplayFrame();
    double gpuTempNow() const;
    void criticalRevert(Mode from);
    // Every fan under Norlo's command back to the system, the model to Auto (lease ended, not restored).
    void giveEveryFanBack();
    // The watch on the poll: no reading within the bound is a lost SMC; a reading after it, found again.
    void pollOverdue();
    void setSmcLost(bool value);
    void setHoldsLost(bool value);
    // Compares what the hardware holds with what was written, and writes again or gives the fan back.
    void checkHolds(const Snapshot& snapshot);
    // The first read-back of the run: fans found forced that nothing in this run commanded (a helper that
    // outlived a crashed application, or an earlier run as root). A fan the saved setting, applied again
    // at start, commands is its own now, under its revert rules; any other goes back to the system (a
    // refused hand-back is owed and tried again). Said in the control note.
    void adoptFansFoundForced(const Snapshot& snapshot);
    // A write of the command path landed or was refused: what a CommandScope records and read-back checks.
    void noteWrite(int fanIndex, bool target, double rpm, const FanControlError* error);
    void adoptSmoothingSetting();
    double sensorTarget(double temperature) const;
    RuleReadings readingsByName() const;

    // --- fixed ---
    std::shared_ptr<FanService> service_;
    const Clock* clock_;
    AppSettings* settings_;
    UserDefaults* savedConfig_;
    std::function<HelperStatus()> helperStatus_;
    std::function<bool()> isRoot_;
    std::function<std::optional<std::string>(const char*)> environment_;
    bool easeDisplay_;
    FrameCarrier* frameCarrier_;
    DiscoveryModel* welcomeDiscovery_ = nullptr; // a child: it goes with the model
    AppEvents* events_;
    FanInfo fan_;
    FanGrid grid_;

    // --- published ---
    Mode mode_ = Mode::sensor;
    FanCurve curve_;
    std::optional<FanPreset> preset_ = FanPreset::balanced;
    std::optional<CustomPreset> customPreset_;
    double constRpm_ = 0;
    double displayTemp_ = defaultTemperature;
    double autoRpm_ = 0;
    bool controlDenied_ = false;
    int refusedWrites_ = 0;
    std::string lastRefusal_;
    bool fansWaking_ = false;
    std::set<int> stuckFans_;
    // Until the first read-back of the run, which looks for fans found forced (adoptFansFoundForced).
    bool adoptionPending_ = true;
    std::optional<std::string> adoptionNote_;
    // Owed fans given back while the SMC did not answer: a hand-back that returns may only have been queued
    // behind a write that hangs, so only a read-back that shows the fan with the system settles it.
    std::set<int> awaitingReadBack_;
    bool hasTemperature_ = false;
    double suspendedAt_ = 0; // the machine's suspended seconds at the last look (SuspendClock)
    SpinUp spinUp_;
    ControlAvailability controlAvailability_ = ControlAvailability::available;
    bool showingWelcome_ = false;
    std::optional<ControlAvailability> pinnedAvailability_;
    std::optional<Mode> appliedMode_;
    std::optional<ModelLease> lease_;
    double averageRpm_ = 0;
    std::vector<SensorReading> sensorsList_;
    SensorsFeed* sensorsFeed_;
    std::int64_t pollCounter_ = 0;
    WindowScreen windowNav_ = WindowScreen::overview;
    int selectedFan_ = 0;
    bool linkedFans_ = true;
    SessionTotals totals_;
    AirflowMode airflowMode_ = AirflowMode::simple;
    std::vector<Mode> fanModes_;
    std::vector<double> fanTargets_;
    std::vector<double> fanDisplayRpms_;
    HistoryBuffers history_;
    std::map<std::string, std::vector<double>> sensorSparks_;
    SensorSeriesStore customSeries_;
    std::map<Uuid, ChartAggregate> chartSeries_;
    std::set<std::string> trackedSensorKeys_;
    HistoryStore historyStore_;
    std::vector<double> fanReadTargets_;
    std::vector<double> lastRawRPMs_;
    std::vector<Spring> fanSprings_;
    bool revertBannerVisible_ = false;
    std::string revertedConfigName_;
    double revertDate_ = 0;
    std::optional<Mode> revertedMode_;
    Spring tempSpring_;
    Spring autoSpring_;
    // Where the display springs settle: the last finite readings.
    double tempAim_ = defaultTemperature;
    double autoAim_ = 0;
    std::vector<double> fanAims_;
    double tempTarget_ = defaultTemperature;
    double autoTarget_ = 0;
    ReadingDebouncer autoDebounce_{0, debounceWindow, debounceDeadband};
    std::vector<ReadingDebouncer> fanDebouncers_;
    QTimer* frameTimer_ = nullptr;
    bool frameOn_ = false;
    // Uptime the next display frame is due at, while the frame runs.
    double frameDue_ = 0;
    int displayViewers_ = 0;
    // Uptime up to which the display has been stepped while the frame is stopped.
    double displaySteppedTo_ = 0;
    // Shared by the main thread and the poll queue, under its mutex.
    struct PollMailbox {
        std::mutex mutex;
        std::optional<Snapshot> snapshot;
        // A read begun and not yet taken by the main thread: at most one poll is in flight.
        bool inFlight = false;
        std::chrono::steady_clock::time_point startedAt{};
        // Left by the main thread after each tick for the next beat; none before start().
        std::optional<PollInputs> inputs;
    };
    PollMailbox pollMailbox_;
    std::map<int, FanHandoff> handoffs_;
    bool smcLost_ = false;
    bool holdsLost_ = false;
    double lostPollSeconds_ = lostPollSeconds;
    QTimer* lostTimer_ = nullptr;
    // The command being carried out in a CommandScope: every fan write it made.
    std::optional<std::vector<FanOutcome>> commandRecord_;
    std::vector<FanOutcome> lastOutcomes_;
    // What each fan was last told to hold (target writes that landed), by fan index, and a count of
    // every write so that a read-back can tell whether a write came between two of its readings.
    struct Told {
        double rpm = 0;
        std::uint64_t generation = 0;
    };
    std::map<int, Told> told_;
    std::uint64_t writeGeneration_ = 0;
    // A read-back that disagreed, waiting for a second one: when, and at which write.
    struct Suspect {
        double since = 0;
        std::uint64_t generation = 0;
    };
    std::map<int, Suspect> suspects_;
    std::map<int, int> rewrites_;
    double presetAppliedAt_ = 0;
    SensorAverage steerAverage_{averageWindow(RampSmoothing::light)};
    std::map<int, CommandGate> steerGates_;
    RampSmoothing steerSmoothing_ = RampSmoothing::light;
    std::map<int, Spring> commandSprings_;
    double revertTemp_ = 98;
    std::mt19937_64 random_;
    // Outlives the poll queue, which uses it.
    std::unique_ptr<ThreadWake> pollWake_;

    // Declared last: destroyed first, so a queued block never outlives the state it was posted from.
    std::unique_ptr<SerialQueue> historyQueue_;
    std::unique_ptr<SerialQueue> pollingQueue_;
};

std::string_view toString(SheetModel::Mode mode);
std::optional<SheetModel::Mode> parseMode(std::string_view raw);
// From an integer raw value; absent for any other integer.
std::optional<SheetModel::Mode> modeFromRaw(int raw);
std::optional<SheetModel::AirflowMode> airflowModeFromRaw(int raw);
std::optional<SheetModel::WindowScreen> windowScreenFromRaw(int raw);
std::vector<SheetModel::Mode> allModes();
std::vector<SheetModel::AirflowMode> allAirflowModes();
std::vector<SheetModel::WindowScreen> allWindowScreens();
// Localised labels.
std::string label(SheetModel::Mode mode);
// The short localised label of a mode for chips with room for about nine characters: "Auto",
// "Constant", "Curve".
std::string shortLabel(SheetModel::Mode mode);
std::string label(SheetModel::AirflowMode mode);
std::string label(SheetModel::WindowScreen screen);

} // namespace norlo
