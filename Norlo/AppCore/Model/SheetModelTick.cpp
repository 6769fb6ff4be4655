// The model's heartbeat: the poll queue reads the hardware once a second on a beat of its own and hands
// the result to the control tick on the main thread, which wakes only for the reading; the frame timer
// eases the displayed values and counts a lease down while a view shows them, and each poll does the
// frame's work in arrears while none does.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "NorloCore/CustomChart.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SafetyRule.h"
#include "NorloCore/SensorGroup.h"
#include "NorloCore/TimedRule.h"

namespace norlo {

namespace {

// A display spring this close to its reading, and too slow to cover that distance in a frame, lands on it
// exactly. Springs only approach their targets, so without a landing the frame would publish for ever
// between readings; the tolerances are a hundredth of the finest step a view prints or colours (a tenth
// of a degree Fahrenheit, a whole RPM), so a landing never shows.
constexpr double tempRestTolerance = 0.0005; // °C
constexpr double rpmRestTolerance = 0.01;    // RPM

void landNear(Spring& spring, double target, double tolerance, double frameStep) {
    if (std::fabs(spring.value - target) < tolerance && std::fabs(spring.velocity) * frameStep < tolerance) {
        spring = Spring{target, 0};
    }
}

// Equal, taking NaN as equal to itself: a figure whose only reading so far was not a number rests on it.
bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same(const std::vector<double>& a, const std::vector<double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) { return same(x, y); });
}

bool restsOn(const Spring& spring, double aim) {
    return same(spring.value, aim) && spring.velocity == 0;
}

// Where a figure settles for a reading: the reading, or, for one that is not a finite number (a sensor
// reporting garbage), the last one that was, as for a reading that did not come at all. A spring never
// lands on such a target, so the frame would run for ever.
double aimFor(double reading, double lastAim) {
    return std::isfinite(reading) ? reading : lastAim;
}

} // namespace

// --- poll cycle and display frame ---

void SheetModel::start() {
    if (frameTimer_) {
        return;
    }
    // The timer belongs to the model: it stops with it, so a fire never reaches a released model.
    frameTimer_ = new QTimer(this);
    frameTimer_->setInterval(frameIntervalMs);
    // A lease counts one frame per fire: a coarse timer may fire early and cut it short.
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, &SheetModel::frameTimerFired);
    if (frameCarrier_) {
        frameCarrier_->addRider(
            this, [this] { carrierBeat(); }, [this] { placeFrame(); });
    }
    displaySteppedTo_ = uptime();
    syncFrame();

    // The poll queue keeps the beat: a timer here would wake the main thread once more a second only to
    // hand the queue its work. The queue is destroyed first with the model and drops the pending beat.
    {
        auto inputs = pollInputs();
        std::lock_guard lock(pollMailbox_.mutex);
        pollMailbox_.inputs = std::move(inputs);
    }
    const PollRhythm rhythm{std::chrono::steady_clock::now(), std::chrono::milliseconds(pollIntervalMs)};
    SerialQueue& queue = *pollingQueue_;
    queue.postAt(rhythm.nextAfter(rhythm.origin), [this, &queue, rhythm] { pollBeat(queue, rhythm); });

    connect(events_, &AppEvents::norloHelperInstalled, this, &SheetModel::recheckControl,
            Qt::QueuedConnection);

    // No reading within the bound is a lost SMC; each reading that arrives puts the bound off again.
    // It never fires while readings come, so it wakes nothing.
    lostTimer_ = new QTimer(this);
    lostTimer_->setObjectName(lostWatchName);
    lostTimer_->setSingleShot(true);
    lostTimer_->setInterval(static_cast<int>(std::ceil(lostPollSeconds_ * 1000)));
    connect(lostTimer_, &QTimer::timeout, this, &SheetModel::pollOverdue);
    lostTimer_->start();

    refreshControlAvailability();
    restoreHistory();
    beginPoll();
    restoreSavedConfig();
}

SheetModel::Snapshot SheetModel::readSnapshot(FanService& service, int primaryIndex,
                                              const std::vector<FanInfo>& fans,
                                              const std::vector<double>& fallback, bool readHolds) {
    Snapshot snapshot;
    // A poll runs only after the main thread took the last one: the tick is alive and watching.
    service.heartbeat();
    snapshot.temperature = service.readTemperature();
    snapshot.primaryRPM = service.readRPM(primaryIndex);
    for (const auto& fan : fans) {
        if (fan.index == primaryIndex) {
            snapshot.primaryRPM = plausibleRPM(snapshot.primaryRPM, fan);
        }
    }
    snapshot.fanRPMs.reserve(fans.size());
    for (std::size_t i = 0; i < fans.size(); ++i) {
        // A fan that does not answer keeps its last debounced reading, so nothing downstream sees a drop.
        const double previous = i < fallback.size() ? fallback[i] : 0;
        // A speed the fan cannot turn at is no reading either.
        snapshot.fanRPMs.push_back(plausibleRPM(service.readRPM(fans[i].index), fans[i]).value_or(previous));
    }
    snapshot.sensors = service.sensors();
    if (readHolds) {
        for (const auto& fan : fans) {
            snapshot.holds.push_back(service.readHold(fan.index));
        }
    }
    return snapshot;
}

SheetModel::PollInputs SheetModel::pollInputs() const {
    // The next poll reads the fans' holds back every few polls, while any fan holds a target.
    // The first poll reads them whatever: fans forced before this run are to be found at once.
    const bool readHolds = adoptionPending_ || ((!told_.empty() || !stuckFans_.empty()) &&
                                                (pollCounter_ + 1) % readBackTicks == 0);
    return {fan_.index, service_->fans(), fanReadTargets_, readHolds};
}

void SheetModel::beginPoll() {
    {
        std::lock_guard lock(pollMailbox_.mutex);
        if (pollMailbox_.inFlight) {
            return; // a slow read stretches the interval instead of queueing reads
        }
        pollMailbox_.inFlight = true;
        pollMailbox_.startedAt = std::chrono::steady_clock::now();
    }
    // The queue is destroyed before the rest of the model (it joins its thread), so the block may use
    // the mailbox and the wake.
    pollingQueue_->post([this, inputs = pollInputs()] { readIntoMailbox(inputs); });
}

void SheetModel::readIntoMailbox(const PollInputs& inputs) {
    Snapshot snapshot;
    try {
        snapshot = readSnapshot(*service_, inputs.primary, inputs.fans, inputs.fallback, inputs.readHolds);
    } catch (const std::exception& error) {
        // Reads report failure as absent values; anything else is a fault of the service. The tick
        // still runs, on the last good values.
        qWarning("norlo: hardware read failed: %s", error.what());
        snapshot.fanRPMs = inputs.fallback;
        snapshot.fanRPMs.resize(inputs.fans.size(), 0);
    }
    {
        std::lock_guard lock(pollMailbox_.mutex);
        pollMailbox_.snapshot = std::move(snapshot);
    }
    pollWake_->notify();
}

void SheetModel::pollBeat(SerialQueue& queue, PollRhythm rhythm) {
    std::optional<PollInputs> inputs;
    {
        std::lock_guard lock(pollMailbox_.mutex);
        if (!pollMailbox_.inFlight && pollMailbox_.inputs) {
            pollMailbox_.inFlight = true;
            pollMailbox_.startedAt = std::chrono::steady_clock::now();
            inputs = pollMailbox_.inputs;
        }
    }
    if (inputs) {
        readIntoMailbox(*inputs);
    }
    // The next beat after the read: beats missed while reading, or while the main thread had not taken
    // the last reading, are dropped, not queued.
    queue.postAt(rhythm.nextAfter(std::chrono::steady_clock::now()),
                 [this, &queue, rhythm] { pollBeat(queue, rhythm); });
}

void SheetModel::takePoll() {
    std::optional<Snapshot> snapshot;
    {
        std::lock_guard lock(pollMailbox_.mutex);
        snapshot.swap(pollMailbox_.snapshot);
    }
    if (!snapshot) {
        return;
    }
    if (lostTimer_) {
        lostTimer_->start();
    }
    if (smcLost_) {
        qWarning("norlo: the SMC answers again");
        setSmcLost(false);
        retryStuckHandBacks();
        refreshControlAvailability();
    }
    catchUpDisplay(); // frames due before this reading work on the previous one, as the timer's would
    applyPoll(*snapshot);
    // The next beat reads with what this tick left (its debounced readings as the fallback); until it is
    // left, the poll stays in flight so no beat reads with the previous inputs.
    auto inputs = pollInputs();
    std::lock_guard lock(pollMailbox_.mutex);
    pollMailbox_.inputs = std::move(inputs);
    pollMailbox_.inFlight = false;
}

void SheetModel::refreshOnce() {
    applyPoll(readSnapshot(*service_, fan_.index, service_->fans(), fanReadTargets_));
}

void SheetModel::addDisplayViewer() {
    ++displayViewers_;
    syncFrame();
}

void SheetModel::removeDisplayViewer() {
    if (displayViewers_ > 0) {
        --displayViewers_;
    }
    syncFrame();
}

bool SheetModel::frameWanted() const {
    if (displayViewers_ <= 0) {
        return false;
    }
    // Without easing the figures follow each reading at once (the poll settles them), so the frame has work
    // only while a lease counts down; with easing, also until every figure has landed on its reading.
    if (leaseActive()) {
        return true;
    }
    if (!easeDisplay_) {
        return false;
    }
    const double temp = aimFor(tempTarget_, tempAim_);
    const double primary = aimFor(autoTarget_, autoAim_);
    if (!restsOn(tempSpring_, temp) || !same(displayTemp_, temp) || !restsOn(autoSpring_, primary) ||
        !same(autoRpm_, primary) || fanDisplayRpms_.size() != fanSprings_.size()) {
        return true;
    }
    for (std::size_t i = 0; i < fanSprings_.size(); ++i) {
        const double aim = aimFor(fanReadTarget(i), fanAims_[i]);
        if (!restsOn(fanSprings_[i], aim) || !same(fanDisplayRpms_[i], aim)) {
            return true;
        }
    }
    return false;
}

void SheetModel::syncFrame() {
    if (!frameTimer_ || frameWanted() == frameOn_) {
        return;
    }
    if (frameWanted()) {
        // The values shown first are those the frame would show now: no jump when the view appears.
        catchUpDisplay();
        frameOn_ = true;
        // On the beat the display kept while the frame stood still, so a reading that wakes a display at
        // rest starts its glide when a frame running all along would have.
        frameDue_ = displaySteppedTo_ + frameStep;
        if (frameDue_ <= uptime()) {
            frameDue_ = uptime() + frameStep;
        }
        placeFrame();
    } else {
        // Nothing on screen moves with the frame now; the polls carry its work on from the last frame.
        frameOn_ = false;
        frameTimer_->stop();
    }
}

bool SheetModel::ridingCarrier() const {
    return frameCarrier_ && frameCarrier_->isBeating();
}

void SheetModel::placeFrame() {
    if (!frameOn_) {
        return;
    }
    if (ridingCarrier()) {
        frameTimer_->stop(); // the due time stays: the carrier's first pass at or after it serves the frame
    } else if (!frameTimer_->isActive()) {
        // The first fire at the due time, then every interval (frameTimerFired() puts the interval back).
        const double wait = std::max(0.0, frameDue_ - uptime());
        frameTimer_->start(std::min(frameIntervalMs, static_cast<int>(std::ceil(wait * 1000))));
    }
}

void SheetModel::frameTimerFired() {
    if (frameTimer_->interval() != frameIntervalMs) {
        frameTimer_->start(frameIntervalMs);
    }
    // Advanced first: a carrier that starts beating in this frame takes over from the next due time.
    frameDue_ = uptime() + frameStep;
    frame();
}

void SheetModel::carrierBeat() {
    if (!frameOn_ || frameTimer_->isActive() || uptime() + frameDueSlack < frameDue_) {
        return;
    }
    // One frame a due time, at the frame's own rate; a pass late by a whole frame (under load) is not made
    // up twice, as the timer's missed fires are not.
    frameDue_ += frameStep;
    if (frameDue_ <= uptime()) {
        frameDue_ = uptime() + frameStep;
    }
    frame();
}

void SheetModel::frame() {
    displaySteppedTo_ = uptime();
    if (stepDisplay()) {
        emit displayChanged();
        emit changed();
    }
    syncFrame(); // stops once every figure has landed and no lease counts down
}

void SheetModel::catchUpDisplay() {
    if (!frameTimer_ || frameOn_) {
        return;
    }
    const double elapsed = uptime() - displaySteppedTo_;
    if (!(elapsed >= frameStep)) {
        return;
    }
    const auto due = static_cast<long long>(std::floor(elapsed / frameStep + frameCountSlack));
    const int steps = static_cast<int>(std::min<long long>(due, maxCatchUpSteps));
    // Counted as paid before the steps: a step that writes a lease may start the frame, which catches up
    // first, and must find nothing owed.
    displaySteppedTo_ = due > maxCatchUpSteps ? uptime() : displaySteppedTo_ + double(steps) * frameStep;
    bool moved = false;
    for (int i = 0; i < steps; ++i) {
        moved = stepDisplay() || moved;
    }
    if (moved) {
        emit displayChanged();
        emit changed();
    }
}

void SheetModel::aimDisplay() {
    tempAim_ = aimFor(tempTarget_, tempAim_);
    autoAim_ = aimFor(autoTarget_, autoAim_);
    for (std::size_t i = 0; i < fanSprings_.size(); ++i) {
        fanAims_[i] = aimFor(fanReadTarget(i), fanAims_[i]);
    }
}

double SheetModel::fanReadTarget(std::size_t position) const {
    return position < fanReadTargets_.size() ? fanReadTargets_[position] : 0;
}

void SheetModel::settleDisplay() {
    aimDisplay();
    tempSpring_ = Spring{tempAim_, 0};
    autoSpring_ = Spring{autoAim_, 0};
    std::vector<double> rpms(fanSprings_.size(), 0);
    for (std::size_t i = 0; i < fanSprings_.size(); ++i) {
        rpms[i] = fanAims_[i];
        fanSprings_[i] = Spring{rpms[i], 0};
    }
    if (same(tempAim_, displayTemp_) && same(autoAim_, autoRpm_) && same(rpms, fanDisplayRpms_)) {
        return;
    }
    displayTemp_ = tempAim_;
    autoRpm_ = autoAim_;
    fanDisplayRpms_ = std::move(rpms);
    emit displayChanged();
    emit changed();
}

void SheetModel::restartDisplayFrame() {
    if (!frameTimer_) {
        return;
    }
    // What the frame owed up to now is paid first; the part of a frame begun before now is the display's
    // alone (under a tenth of a second of easing), never counted against a lease that starts now.
    catchUpDisplay();
    displaySteppedTo_ = uptime();
    if (frameOn_) {
        frameDue_ = uptime() + frameStep;
        if (!ridingCarrier()) {
            frameTimer_->start(frameIntervalMs);
        }
    }
}

// One spring step toward the target, or the target itself when the display does not ease.
double SheetModel::stepToward(Spring& spring, double target, double response, double damping) const {
    if (!easeDisplay_) {
        spring = Spring{target, 0};
        return target;
    }
    return spring.step(target, frameStep, response, damping);
}

bool SheetModel::stepDisplay() {
    const auto ease = [this](Spring& spring, double target, double response, double damping,
                             double tolerance) {
        stepToward(spring, target, response, damping);
        landNear(spring, target, tolerance, frameStep);
        return spring.value;
    };
    aimDisplay();
    const double temp = ease(tempSpring_, tempAim_, 0.4, 1, tempRestTolerance);
    const double primary = ease(autoSpring_, autoAim_, 0.6, 1, rpmRestTolerance);

    if (lease_ && lease_->isActive() && !spinUp_.isPending()) {
        ModelLease counted = *lease_;
        bool ranOut = counted.tick(frameStep);
        if (!ranOut && !counted.hold && counted.remaining < leaseRoundingSlack) {
            // Tenths of a second do not add up exactly in binary: 1 s minus ten steps of 0.1 s leaves a
            // crumb, which must not cost the lease an extra frame.
            counted.remaining = 0;
            ranOut = true;
        }
        setLease(counted); // a held lease re-publishes too
        if (ranOut) {
            endLease(true);
        }
    }

    std::vector<double> rpms = fanDisplayRpms_;
    rpms.resize(fanSprings_.size(), 0);
    for (std::size_t i = 0; i < fanSprings_.size(); ++i) {
        rpms[i] = ease(fanSprings_[i], fanAims_[i], 0.5, 0.85, rpmRestTolerance);
    }
    if (same(temp, displayTemp_) && same(primary, autoRpm_) && same(rpms, fanDisplayRpms_)) {
        return false; // an idle display costs no view updates
    }
    displayTemp_ = temp;
    autoRpm_ = primary;
    fanDisplayRpms_ = std::move(rpms);
    return true;
}

void SheetModel::recheckControl() {
    if (service_->isSimulated()) {
        return;
    }
    refreshControlAvailability();
    if (!service_->canControl()) {
        return;
    }
    setControlDenied(false);
    refreshControlAvailability();
    if (appliedMode_ && *appliedMode_ != Mode::automatic) {
        apply(std::nullopt);
    }
}

// --- control tick ---

void SheetModel::applyPoll(const Snapshot& snapshot) {
    runTick(snapshot);
    if (!easeDisplay_) {
        // The figures take the reading at once, in the same turn as the tick's publications, so a view
        // repaints once for both.
        settleDisplay();
    }
    syncFrame(); // a new reading wakes a display at rest
}

void SheetModel::runTick(const Snapshot& snapshot) {
    const double t0 = uptime();
    const auto fans = service_->fans();

    // 1–4. Readings.
    if (snapshot.temperature) {
        tempTarget_ = *snapshot.temperature;
        hasTemperature_ = true;
    }
    if (resumedSinceLastLook()) {
        systemResumed();
    }
    if (snapshot.primaryRPM) {
        autoTarget_ = autoDebounce_.add(*snapshot.primaryRPM);
    }
    std::vector<double> readTargets;
    readTargets.reserve(snapshot.fanRPMs.size());
    for (std::size_t i = 0; i < snapshot.fanRPMs.size(); ++i) {
        if (i < fanDebouncers_.size()) {
            readTargets.push_back(fanDebouncers_[i].add(snapshot.fanRPMs[i]));
        } else {
            readTargets.push_back(snapshot.fanRPMs[i]);
        }
    }
    fanReadTargets_ = std::move(readTargets);
    lastRawRPMs_ = snapshot.fanRPMs;

    // 5. Spin-up watch.
    std::map<int, double> raw;
    for (std::size_t i = 0; i < fans.size() && i < snapshot.fanRPMs.size(); ++i) {
        raw.emplace(fans[i].index, snapshot.fanRPMs[i]); // the first entry of a repeated index wins
    }
    SpinUp watched = spinUp_;
    watched.observe(raw, t0);
    if (!(watched == spinUp_)) {
        setSpinUp(watched);
    }

    // 6. Mean debounced speed of the responding fans; kept when none responds.
    double debouncedSum = 0;
    double rawSum = 0;
    int responding = 0;
    for (std::size_t i = 0; i < fans.size(); ++i) {
        if (!isResponding(i, fans)) {
            continue;
        }
        ++responding;
        debouncedSum += i < fanReadTargets_.size() ? fanReadTargets_[i] : 0;
        rawSum += i < snapshot.fanRPMs.size() ? snapshot.fanRPMs[i] : 0;
    }
    if (responding > 0) {
        const double mean = debouncedSum / responding;
        if (mean != averageRpm_) {
            setAverageRpm(mean);
        }
    }

    // 7. The counter; cadences below test it after the increment.
    ++pollCounter_;

    // 8–9. Sensors and sparklines.
    setSensorsList(snapshot.sensors);
    for (const auto& reading : snapshot.sensors) {
        auto& spark = sensorSparks_[reading.key];
        spark.push_back(reading.temp);
        if (spark.size() > sparkLength) {
            spark.erase(spark.begin(), spark.end() - static_cast<std::ptrdiff_t>(sparkLength));
        }
    }

    // 10. Custom-chart series.
    const auto& charts = settings().customCharts();
    const auto keys = trackedKeys(charts);
    if (keys != trackedSensorKeys_) {
        refreshChartSeries();
    }
    if (!keys.empty()) {
        std::map<std::string, double> tracked;
        for (const auto& reading : snapshot.sensors) {
            if (keys.contains(reading.key)) {
                tracked[reading.key] = reading.temp; // a later reading of a key overwrites an earlier one
            }
        }
        customSeries_.append(tracked);
        for (const auto& chart : charts) {
            auto aggregate = chartSeries_.find(chart.id);
            if (aggregate == chartSeries_.end()) {
                aggregate = chartSeries_.emplace(chart.id, ChartAggregate(chart)).first;
            }
            aggregate->second.advance(customSeries_, chart);
        }
    }

    // 11. The sensors feed, every other second.
    if (pollCounter_ % feedTicks == 0) {
        sensorsFeed_->update(sensorsList_, sensorSparks_);
    }

    // 12. History: raw speeds of the responding fans.
    // Until a control temperature is read there is none to record: the samples are gaps.
    const double temperature = hasTemperature_ ? tempTarget_ : std::numeric_limits<double>::quiet_NaN();
    const double power = (temperature - 62) * 0.42 + 18;
    history_.append(temperature, responding > 0 ? rawSum / responding : 0, power, gpuTempNow(), now());
    publish(&SheetModel::historyChanged);

    // 13. The history file, every 300th tick.
    if (pollCounter_ % historySaveTicks == 0) {
        saveHistory(false);
    }

    // 14. Totals.
    SessionTotals totals = totals_;
    totals.tick(tickStep, !snapshot.fanRPMs.empty() ? snapshot.fanRPMs[0] : 0,
                snapshot.fanRPMs.size() > 1 ? snapshot.fanRPMs[1] : 0, grid_.rpmMax, power, tempTarget_);
    setTotals(totals);

    // 15. Control availability, every 5th tick, for real hardware.
    if (!service_->isSimulated() && pollCounter_ % availabilityTicks == 0) {
        if (controlDenied_ && service_->canControl()) {
            setControlDenied(false);
        }
        refreshControlAvailability();
        retryStuckHandBacks();
    }

    // 16. Safety revert.
    if (appliedMode_ && *appliedMode_ != Mode::automatic &&
        SafetyRule::shouldRevert(tempTarget_, settings().safetyCutoff())) {
        criticalRevert(*appliedMode_);
    }

    // 17. Targets again after the fans woke; what the hardware no longer holds, written again.
    reassertAfterWake();
    checkHolds(snapshot);

    // 18. Boosts and holds are not steered; nor is anything before a temperature has been read.
    if (leaseActive() || !hasTemperature_) {
        return;
    }

    // 19–21. Steering target.
    adoptSmoothingSetting();
    const double mean = steerAverage_.add(tempTarget_, uptime());
    const double target = sensorTarget(mean);

    // 22. Each fan in sensor mode.
    const std::vector<Mode> modes = fanModes_;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i] != Mode::sensor) {
            continue;
        }
        const auto current = service_->fans();
        if (i >= current.size()) {
            continue;
        }
        const FanInfo& f = current[i];
        const double smoothed = smoothedCommand(f.index, target);
        const auto outcome = handoff(f, smoothed);
        if (!outcome.decision.isRelease()) {
            steer(f.index, outcome.decision.rpm);
        } else if (!outcome.wasReleased) {
            try {
                commandAuto(f.index);
                noteLanded();
            } catch (const FanControlError& error) {
                note(error);
            }
        }
    }
}

double SheetModel::gpuTempNow() const {
    std::optional<double> hottest;
    for (const auto& reading : sensorsList_) {
        if (SensorGroups::of(reading.key, reading.name) == SensorGroup::gpu) {
            hottest = hottest ? std::max(*hottest, reading.temp) : reading.temp;
        }
    }
    return hottest ? *hottest : std::max(tempTarget_ - 12, 36.0);
}

void SheetModel::criticalRevert(Mode from) {
    revertedMode_ = from;
    if (preset_) {
        setRevertedConfigName(displayName(*preset_));
    } else {
        setRevertedConfigName(from == Mode::constant ? L("Constant RPM") : L("custom curve"));
    }
    const bool cutoff = settings().safetyCutoff();
    revertTemp_ = SafetyRule::revertThreshold(cutoff);
    revertDate_ = now();
    if (leaseActive()) {
        endLease(false);
    }
    for (const auto& f : service_->fans()) {
        try {
            commandAuto(f.index);
        } catch (const FanControlError&) {
            // The revert completes whatever a hand-back says.
        }
    }
    setFanModes(std::vector<Mode>(fanModes_.size(), Mode::automatic));
    setAppliedMode(Mode::automatic);
    setMode(Mode::automatic);
    setRevertBannerVisible(true);
}

void SheetModel::adoptSmoothingSetting() {
    const RampSmoothing setting = settings().rampSmoothing();
    if (setting == steerSmoothing_) {
        return;
    }
    steerSmoothing_ = setting;
    steerAverage_ = SensorAverage(averageWindow(setting));
    steerGates_.clear();
}

RuleReadings SheetModel::readingsByName() const {
    RuleReadings readings;
    for (const auto& reading : sensorsList_) {
        readings.emplace(reading.name, reading.temp); // the first reading of a name wins
    }
    return readings;
}

double SheetModel::sensorTarget(double temperature) const {
    double result = curve_.rpm(temperature);
    if (customPreset_) {
        if (auto ruled = RuleEngine::target(customPreset_->rules, readingsByName())) {
            result = *ruled;
        }
        const double elapsed = std::max(uptime() - presetAppliedAt_, 0.0);
        if (auto burst = TimedSchedule::rpm(customPreset_->timed, elapsed); burst && *burst >= result) {
            result = *burst;
        }
    }
    return (std::isnan(result) || result < 0) ? 0 : result;
}

} // namespace norlo
