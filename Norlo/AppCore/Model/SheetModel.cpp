// The model's state, construction, published setters and small lookups.
#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloSMC/SuspendClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <unistd.h>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Services/HelperInstaller.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloCore/ConstantControl.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/HelperLayout.h"
#include "NorloSMC/HelperProtocol.h"
#include "NorloSMC/HelperStatusQuery.h"
#include "NorloSMC/UserFolders.h"

namespace norlo {

namespace {

// The stand-in primary fan of a service that reports none.
FanInfo placeholderFan() {
    return FanInfo{-1, "No fan", "\u2014", 1200, 6200};
}

double midpoint(const FanInfo& fan) {
    return (fan.minRPM + fan.maxRPM) / 2;
}

// The application's query of the installed helper: its files, its two answers over the shared client, and
// this executable's fingerprint.
std::function<HelperStatus()> defaultHelperStatus() {
    // Resolved once and captured by value, so each later query checks the same executable path.
    const auto executable = HelperInstaller::Environment::current().executablePath;
    return [executable] {
        HelperQuestions questions;
        questions.handshake = [] { return HelperClient::shared().handshake(); };
        questions.reportedBuild = [] { return HelperClient::shared().reportedBuild(); };
        return HelperStatusQuery::status(
            HelperLayout::forExecutable(executable), executable, questions,
            [](const std::string& path) { return HelperProtocol::fingerprint(path); });
    };
}

// The history goes where the settings go: with HOME unusable, under the home the password database names.
HistoryStore::Environment historyEnvironment() {
    // Only home is replaced; the other members keep what the process supplied.
    HistoryStore::Environment env = HistoryStore::Environment::ofProcess();
    env.home = UserFolders::home();
    return env;
}

} // namespace

// Missing environment members fall back to the process's real ones. Members are initialised in the
// order the class declares them, and savedConfig_ may read settings_, so settings_ must be
// declared before it. The numbered steps depend on their order too: the grid and curve need the
// primary fan, the failed fan needs the mode list, and the seeded history needs the first
// temperature and speed.
SheetModel::SheetModel(std::shared_ptr<FanService> service, Environment environment, QObject* parent)
    : QObject(parent), service_(std::move(service)),
      clock_(environment.clock ? environment.clock : &SystemClock::shared()),
      settings_(environment.settings ? environment.settings : &AppSettings::shared()),
      savedConfig_(environment.savedConfig ? environment.savedConfig : &settings_->defaults()),
      helperStatus_(environment.helperStatus ? environment.helperStatus : defaultHelperStatus()),
      isRoot_(environment.isRoot ? environment.isRoot
                                 : std::function<bool()>([] { return ::getuid() == 0; })),
      environment_(environment.environment ? environment.environment
                                           : [](const char* name) -> std::optional<std::string> {
          // getenv gives null for an unset name, which becomes an empty optional; a variable set
          // to an empty text stays a value.
          const char* value = std::getenv(name);
          return value ? std::optional<std::string>(value) : std::nullopt;
      }),
      easeDisplay_(environment.easeDisplay), frameCarrier_(environment.frameCarrier),
      events_(environment.events ? environment.events : &AppEvents::shared()),
      sensorsFeed_(new SensorsFeed(this)),
      historyStore_(environment.historyStore ? *environment.historyStore
                                             : HistoryStore::standard(historyEnvironment(), historyFileName)),
      random_(environment.randomSeed ? *environment.randomSeed : std::random_device{}()),
      pollWake_(std::make_unique<ThreadWake>([this] { takePoll(); })),
      historyQueue_(std::make_unique<SerialQueue>(historyQueueLabel, "norlo-history")),
      pollingQueue_(std::make_unique<SerialQueue>(pollQueueLabel, "norlo-smc-poll")) {
    // 1. Values that need no reading.
    lostPollSeconds_ = environment.lostPollSeconds.value_or(lostPollSeconds);
    presetAppliedAt_ = uptime();
    revertDate_ = now();
    suspendedAt_ = SuspendClock::suspendedSeconds();

    // 2. The primary fan, or a placeholder.
    const auto firstFans = service_->fans();
    // The primary fan is the first one listed, whatever its index.
    fan_ = firstFans.empty() ? placeholderFan() : firstFans.front();

    // 3. The grid.
    grid_ = FanGrid{30, 100, fan_.maxRPM, fan_.minRPM};

    // 4. The first temperature.
    const auto firstTemperature = service_->readTemperature();
    // Recorded before the fallback, because t alone cannot tell a real reading from the default.
    hasTemperature_ = firstTemperature.has_value();
    const double t = firstTemperature.value_or(defaultTemperature);
    // Shown value, target, spring and aim start from one number, so the display has no distance to
    // cover at first.
    displayTemp_ = t;
    tempTarget_ = t;
    tempSpring_ = Spring{t, 0};
    tempAim_ = t;

    // 5. The primary fan's first speed.
    const double r = plausibleRPM(service_->readRPM(fan_.index), fan_).value_or(midpoint(fan_));
    // When the primary fan gives no plausible speed, r is the middle of its range: 3700 for a fan
    // of 1200 to 6200 RPM.
    autoRpm_ = r;
    autoTarget_ = r;
    autoSpring_ = Spring{r, 0};
    autoAim_ = r;
    autoDebounce_ = ReadingDebouncer(r, debounceWindow, debounceDeadband);
    averageRpm_ = r;

    // 6. Curve and held speed.
    curve_ = FanCurve(scaled(presetPoints(FanPreset::balanced), grid_), grid_);
    constRpm_ = roundToStep(midpoint(fan_), 20);

    // 7. Per-fan modes and targets.
    fanModes_.assign(service_->fans().size(), Mode::automatic);
    // fanModes_, fanTargets_ and the lists of step 8 are addressed by position in the service's
    // list, not by fan index, so they must be filled in that same order.
    for (const auto& f : service_->fans()) {
        fanTargets_.push_back(roundToStep(midpoint(f), 20));
    }

    // 8. Per-fan readings, springs and debouncers.
    for (const auto& f : service_->fans()) {
        // Here a missing or implausible speed counts as 0, not as the midpoint used for the
        // primary fan, so no rotation is shown that was not read.
        const double reading = plausibleRPM(service_->readRPM(f.index), f).value_or(0);
        fanDisplayRpms_.push_back(reading);
        fanReadTargets_.push_back(reading);
        fanSprings_.push_back(Spring{reading, 0});
        fanAims_.push_back(reading);
        fanDebouncers_.emplace_back(reading, debounceWindow, debounceDeadband);
    }

    // 9. A fan the service reports as failed is commanded at once; its position is also its index.
    if (auto failed = service_->failedFanIndex();
        failed && *failed >= 0 && static_cast<std::size_t>(*failed) < fanModes_.size()) {
        // Set before the command and kept if the command throws. With two fans, only reported
        // indices 0 and 1 get here.
        fanModes_[static_cast<std::size_t>(*failed)] = Mode::sensor;
        try {
            commandFan(*failed, failedFanRPM);
        } catch (const FanControlError&) {
            // The model is built all the same; the tick's bookkeeping shows the fan's state.
        }
    }

    // 10. A short made-up history until a real one is restored or recorded.
    seedHistory(t, r);
}

SheetModel::~SheetModel() {
    // The carrier calls a rider until it is removed, so a rider left behind would have its calls
    // reach a destroyed model.
    if (frameCarrier_ && frameTimer_) {
        frameCarrier_->removeRider(this);
    }
}

// Builds a random walk in which each sample starts from the one before, beginning at the first
// temperature and speed.
void SheetModel::seedHistory(double temperature, double primaryRPM) {
    std::uniform_real_distribution<double> tempStep(-1.6, 1.6);
    std::uniform_real_distribution<double> speedStep(-130, 130);
    std::uniform_real_distribution<double> jitterStep(-1, 1);
    double t = temperature;
    // A fan that stands still would start at 0, so the walk begins no lower than its own floor of
    // 1400.
    double s = std::max(primaryRPM, 1400.0);
    for (int i = 0; i < syntheticSamples; ++i) {
        // The three draws are separate statements, which fixes their order; drawn inside one
        // call's arguments, a given seed could yield another history.
        const double dt = tempStep(random_);
        const double ds = speedStep(random_);
        const double jitter = jitterStep(random_);
        // A first reading of 90 falls to 84 on the first sample, since one step moves it by at
        // most 1.6.
        t = std::clamp(t + dt, 52.0, 84.0);
        s = std::clamp(s + ds, 1400.0, 4200.0);
        // Linear in temperature: 62 °C gives 18 W, and the limits of the walk, 52 and 84 °C, give
        // 13.8 and 27.24 W.
        const double power = (t - 62) * 0.42 + 18;
        const double gpu = std::max(t - 12 + jitter, 36.0);
        // Seeded samples carry no date, so lastSampleAt stays empty, yet they count in
        // totalSamples like real ones.
        history_.append(t, s, power, gpu, std::nullopt);
    }
}

std::vector<CurvePoint> SheetModel::scaled(const std::vector<CurvePoint>& points, const FanGrid& grid) {
    return scaledPoints(points, grid);
}

double SheetModel::speedFromFraction(double fraction, double lo, double hi) {
    return ConstantControl::target(fraction, lo, hi);
}

// --- published setters ---

void SheetModel::publish(void (SheetModel::*signal)()) {
    // The specific signal goes out before the general one, so a listener to changed() runs after
    // the directly connected listeners of the specific signal.
    emit(this->*signal)();
    emit changed();
}

// Like the other setters here, this stores first and notifies after, so a directly connected slot
// reads the new value. There is no comparison with the old one: setting an equal value still emits
// both signals.
void SheetModel::setMode(Mode value) {
    mode_ = value;
    publish(&SheetModel::modeChanged);
}

void SheetModel::setCurve(const FanCurve& value) {
    curve_ = value;
    publish(&SheetModel::curveChanged);
}

void SheetModel::setPreset(const std::optional<FanPreset>& value) {
    preset_ = value;
    publish(&SheetModel::presetChanged);
}

void SheetModel::setCustomPreset(const std::optional<CustomPreset>& value) {
    customPreset_ = value;
    publish(&SheetModel::customPresetChanged);
}

// Stores the speed as given, without rounding it to a step or clamping it to the fan's range; that
// is up to the caller.
void SheetModel::setConstRpmValue(double value) {
    constRpm_ = value;
    publish(&SheetModel::constRpmChanged);
}

void SheetModel::setControlDenied(bool value) {
    controlDenied_ = value;
    publish(&SheetModel::controlDeniedChanged);
}

void SheetModel::setFansWaking(bool value) {
    fansWaking_ = value;
    publish(&SheetModel::fansWakingChanged);
}

void SheetModel::setSpinUp(const SpinUp& value) {
    spinUp_ = value;
    publish(&SheetModel::spinUpChanged);
}

void SheetModel::setControlAvailability(ControlAvailability value) {
    controlAvailability_ = value;
    publish(&SheetModel::controlAvailabilityChanged);
}

void SheetModel::setShowingWelcome(bool value) {
    showingWelcome_ = value;
    publish(&SheetModel::showingWelcomeChanged);
}

void SheetModel::setAppliedMode(const std::optional<Mode>& value) {
    appliedMode_ = value;
    publish(&SheetModel::appliedModeChanged);
}

void SheetModel::setLease(const std::optional<ModelLease>& value) {
    lease_ = value;
    // Runs after lease_ is stored and before the signals, so listeners see the model with the
    // frame already synced.
    syncFrame();
    publish(&SheetModel::leaseChanged);
}

void SheetModel::setAverageRpm(double value) {
    averageRpm_ = value;
    publish(&SheetModel::averageRpmChanged);
}

void SheetModel::setSensorsList(const std::vector<SensorReading>& value) {
    sensorsList_ = value;
    publish(&SheetModel::sensorsListChanged);
}

void SheetModel::setWindowNav(WindowScreen value) {
    windowNav_ = value;
    publish(&SheetModel::windowNavChanged);
}

// Takes any number without checking it against the fan list, so readers must allow for one that
// matches no fan.
void SheetModel::setSelectedFan(int value) {
    selectedFan_ = value;
    publish(&SheetModel::selectedFanChanged);
}

void SheetModel::setLinkedFans(bool value) {
    linkedFans_ = value;
    publish(&SheetModel::linkedFansChanged);
}

void SheetModel::setTotals(const SessionTotals& value) {
    totals_ = value;
    publish(&SheetModel::totalsChanged);
}

void SheetModel::setAirflowMode(AirflowMode value) {
    airflowMode_ = value;
    publish(&SheetModel::airflowModeChanged);
}

// Replaces the whole list without checking its length. Callers must keep one entry per fan in
// service order, because isResponding looks modes up by position.
void SheetModel::setFanModes(const std::vector<Mode>& value) {
    fanModes_ = value;
    publish(&SheetModel::fanModesChanged);
}

void SheetModel::setFanTargets(const std::vector<double>& value) {
    fanTargets_ = value;
    publish(&SheetModel::fanTargetsChanged);
}

// Copies all four series, so the cost grows with the length of the history.
void SheetModel::setHistory(const HistoryBuffers& value) {
    history_ = value;
    publish(&SheetModel::historyChanged);
}

void SheetModel::setRevertBannerVisible(bool value) {
    revertBannerVisible_ = value;
    publish(&SheetModel::revertBannerVisibleChanged);
}

void SheetModel::setRevertedConfigName(const std::string& value) {
    revertedConfigName_ = value;
    publish(&SheetModel::revertedConfigNameChanged);
}

// --- lookups ---

std::optional<FanInfo> SheetModel::fanWithIndex(int fanIndex) const {
    for (const auto& f : service_->fans()) {
        if (f.index == fanIndex) {
            // Returns a copy, since the list being walked is a temporary that ends with the loop.
            // If two fans shared an index, the first would win.
            return f;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> SheetModel::positionOf(int fanIndex) const {
    // Turns a fan index into the position the per-fan lists use: with fans numbered 2 and 5, index
    // 5 gives position 1. One copy of the list serves the whole search.
    const auto fans = service_->fans();
    for (std::size_t i = 0; i < fans.size(); ++i) {
        if (fans[i].index == fanIndex) {
            return i;
        }
    }
    return std::nullopt;
}

// A fan responds unless the model commands it and it shows (almost) no rotation.
bool SheetModel::isResponding(std::size_t position, const std::vector<FanInfo>& fans) const {
    // While this is set every position counts as responding, even one beyond the fan list.
    if (fansWaking_) {
        return true;
    }
    if (position < fans.size()) {
        const int index = fans[position].index;
        // A fan with a pending spin-up may still show a low speed, so it is not judged by rotation
        // yet.
        if (spinUp_.isPending(index)) {
            return true;
        }
        // An entry that is not yet released does not excuse the fan; it goes on to the mode and
        // speed tests.
        if (auto found = handoffs_.find(index); found != handoffs_.end() && found->second.released) {
            return true;
        }
    }
    // In automatic mode the speed does not matter, so a fan at rest still counts as responding.
    if (position < fanModes_.size() && fanModes_[position] == Mode::automatic) {
        return true;
    }
    // A speed of exactly respondingRPM is enough. A position without a displayed speed counts as
    // not responding.
    return position < fanDisplayRpms_.size() && fanDisplayRpms_[position] >= respondingRPM;
}

std::vector<int> SheetModel::respondingFanIndices() const {
    const auto fans = service_->fans();
    std::vector<int> out;
    for (std::size_t i = 0; i < fans.size(); ++i) {
        if (isResponding(i, fans)) {
            // The values are positions, not FanInfo indices: if fans numbered 2 and 5 both
            // respond, the result is 0 and 1.
            out.push_back(int(i));
        }
    }
    return out;
}

// --- enumerations ---

std::string_view toString(SheetModel::Mode mode) {
    // parseMode compares against these texts, so after a change to one of them, text written
    // earlier no longer parses. A value outside the enumeration reads as "auto".
    switch (mode) {
    case SheetModel::Mode::automatic:
        return "auto";
    case SheetModel::Mode::constant:
        return "constant";
    case SheetModel::Mode::sensor:
        return "sensor";
    }
    return "auto";
}

std::optional<SheetModel::Mode> parseMode(std::string_view raw) {
    // Searches by way of allModes and toString, so a mode missing from that list cannot be parsed.
    // The match is exact: "auto" is found, "Auto" is not.
    for (auto mode : allModes()) {
        if (toString(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

std::optional<SheetModel::Mode> modeFromRaw(int raw) {
    // The cast below would accept a number that names no mode, so the range is tested first: 2
    // passes, 3 and -1 give nothing. A new mode needs a higher bound.
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<SheetModel::Mode>(raw);
}

std::optional<SheetModel::AirflowMode> airflowModeFromRaw(int raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<SheetModel::AirflowMode>(raw);
}

std::optional<SheetModel::WindowScreen> windowScreenFromRaw(int raw) {
    // The bound goes with the six screens of allWindowScreens. Adding a screen means changing this
    // test, that list and the label switch together.
    if (raw < 0 || raw > 5) {
        return std::nullopt;
    }
    return static_cast<SheetModel::WindowScreen>(raw);
}

std::vector<SheetModel::Mode> allModes() {
    return {SheetModel::Mode::automatic, SheetModel::Mode::constant, SheetModel::Mode::sensor};
}

std::vector<SheetModel::AirflowMode> allAirflowModes() {
    return {SheetModel::AirflowMode::off, SheetModel::AirflowMode::simple, SheetModel::AirflowMode::advanced};
}

std::vector<SheetModel::WindowScreen> allWindowScreens() {
    using S = SheetModel::WindowScreen;
    return {S::overview, S::fans, S::presets, S::sensors, S::history, S::settings};
}

std::string label(SheetModel::Mode mode) {
    // These texts go through L for display, while toString's do not, so only the latter suit
    // storing and parsing.
    switch (mode) {
    case SheetModel::Mode::automatic:
        return L("Auto");
    case SheetModel::Mode::constant:
        return L("Constant RPM");
    case SheetModel::Mode::sensor:
        return L("Sensor-based");
    }
    // A value outside the enumeration gets an empty label, where toString falls back to "auto".
    return {};
}

std::string shortLabel(SheetModel::Mode mode) {
    switch (mode) {
    case SheetModel::Mode::automatic:
        // Uses the same key as label, so one translation has to fit both the chip and the longer
        // list.
        return L("Auto");
    case SheetModel::Mode::constant:
        return L("Constant"); // Mode chip: hold one speed. Room for ~9 characters
    case SheetModel::Mode::sensor:
        return L("Curve"); // Mode chip: follow a fan curve. Room for ~9 characters
    }
    return {};
}

std::string label(SheetModel::AirflowMode mode) {
    switch (mode) {
    case SheetModel::AirflowMode::off:
        return L("Off");
    case SheetModel::AirflowMode::simple:
        return L("Simple");
    case SheetModel::AirflowMode::advanced:
        return L("Advanced");
    }
    return {};
}

std::string label(SheetModel::WindowScreen screen) {
    using S = SheetModel::WindowScreen;
    switch (screen) {
    case S::overview:
        return L("Overview");
    case S::fans:
        return L("Fans");
    case S::presets:
        return L("Presets");
    case S::sensors:
        return L("Sensors");
    case S::history:
        return L("History");
    case S::settings:
        return L("Settings");
    }
    return {};
}

} // namespace norlo
