/*
 * Turns a remote command into calls on the SheetModel and a reply in words. A command from another
 * thread waits in the hand-over until the wake runs perform() on this object's thread; one from
 * that thread goes to perform() directly. There the checks run from the general to the particular,
 * and leases and fans are changed only once they pass. A command scope gathers what each fan did,
 * and the reply is built from that: text and a status snapshot on success, or a refusal that names
 * the fans.
 */
#include "Norlo/AppCore/Services/RemoteControl.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QThread>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/RemoteDuration.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

// Cuts the fraction off instead of rounding: 59.9 is written from 59. humanStatus() rounds up
// before it calls this.
std::string wholeNumber(double value) {
    return formatDouble(std::trunc(value));
}

// Boost, set and preset arm a lease, so they need a length or "hold"; status and auto arm none.
bool needsLength(RemoteVerb verb) {
    return verb == RemoteVerb::boost || verb == RemoteVerb::set || verb == RemoteVerb::preset;
}

} // namespace

RemoteControl::RemoteControl(SheetModel& model, AppSettings* settings, QObject* parent)
    : QObject(parent), model_(&model), settings_(settings ? settings : &AppSettings::shared()) {
    // The two callbacks refer to each other: the wake runs what is pending in the hand-over, and
    // the hand-over notifies the wake. The wake is made first because the hand-over's callback
    // takes its address at once, while the wake's callback looks up handOver_ only when it runs.
    wake_ = std::make_unique<ThreadWake>(
        [this] { handOver_->runPending([this](const RemoteCommand& c) { return perform(c); }); });
    // Other threads may keep the hand-over beyond this object's life, yet its callback carries a
    // plain pointer to the wake owned here. That is why the destructor closes the hand-over before
    // the members go.
    handOver_ = std::make_shared<CommandHandOver>([wake = wake_.get()] { wake->notify(); });
}

RemoteControl::~RemoteControl() {
    close();
}

void RemoteControl::close() {
    handOver_->close();
}

// Picks the largest unit that divides the length without a remainder: 7200 gives "for 2h", 5400 is
// no whole number of hours and gives "for 90m", and 90 gives "for 90s". A missing or non-finite
// length reads as 0 seconds; for verbs that need a length, perform() refuses a missing one before
// this phrase is built.
std::string RemoteControl::lasting(const RemoteCommand& command) {
    if (command.hold) {
        return L("until told otherwise");
    }
    double s = command.seconds.value_or(0);
    if (!std::isfinite(s)) {
        s = 0;
    }
    if (s >= 3600 && std::fmod(s, 3600) == 0) {
        return L("for %@h", {wholeNumber(s / 3600)});
    }
    if (s >= 60 && std::fmod(s, 60) == 0) {
        return L("for %@m", {wholeNumber(s / 60)});
    }
    return L("for %@s", {wholeNumber(s)});
}

// Runs before the switch in perform(), so that a bad number arms no lease. An absent speed passes
// here; the set branch there refuses it.
std::optional<RemoteReply> RemoteControl::refuseOddValues(const RemoteCommand& c) const {
    // With "hold" the seconds are not looked at, since perform() then arms the lease without a
    // length.
    if (needsLength(c.verb) && !c.hold) {
        if (!c.seconds) {
            // Hand-made: neither a length nor "hold". Arming it would hold the fans while saying "for 0s".
            return RemoteReply::refusal(RemoteReply::Code::refused, L("That command named no duration."));
        }
        if (!RemoteDuration::range.contains(*c.seconds)) {
            return RemoteReply::refusal(RemoteReply::Code::refused, L("That duration is out of range."));
        }
    }
    if (c.rpm && !RemoteCommand::rpmRange.contains(*c.rpm)) {
        return RemoteReply::refusal(RemoteReply::Code::refused, L("That speed is out of range."));
    }
    if (c.fan && (c.verb == RemoteVerb::set || c.verb == RemoteVerb::auto_)) {
        auto fans = model_->service().fans();
        // Fans count from 0: with two fans, 0 and 1 pass and 2 is refused. The negative test comes
        // first because the cast would turn -1 into a huge number.
        if (*c.fan < 0 || size_t(*c.fan) >= fans.size()) {
            return RemoteReply::refusal(RemoteReply::Code::refused,
                                        L("This Mac has no fan %@.", {std::to_string(*c.fan)}));
        }
    }
    return std::nullopt;
}

RemoteReply RemoteControl::perform(const RemoteCommand& c) {
    // The QPointer turns null when the model is destroyed, so a late command gets an answer
    // instead of reaching a dead object.
    if (!model_) {
        return RemoteReply::refusal(RemoteReply::Code::refused, L("Norlo is shutting down."));
    }
    SheetModel& model = *model_;
    // Stands before the status branch: with remote control off, not even the status is given out.
    if (!settings_->remoteControl()) {
        return RemoteReply::refusal(
            RemoteReply::Code::disabled,
            L("Control from other apps is turned off in Norlo\xE2\x80\x99s settings."));
    }
    // Answered ahead of the fan and control checks, so a machine without fans or without the
    // helper can still report.
    if (c.verb == RemoteVerb::status) {
        return RemoteReply(true, std::nullopt, humanStatus(), snapshot());
    }
    if (model.service().fans().empty()) {
        return RemoteReply::refusal(RemoteReply::Code::noFans, L("This Mac has no fans Norlo can command."));
    }
    if (model.smcLost()) {
        // Counts on controlProblem() holding a text whenever smcLost() is true.
        return RemoteReply::refusal(RemoteReply::Code::noControl, *model.controlProblem());
    }
    // Fans Norlo holds are offered back even where the driver takes no speeds now: one it keeps is then
    // reported as still held, never as handed back.
    const bool holdsAFan =
        !model.stuckFans().empty() ||
        std::any_of(model.fanModes().begin(), model.fanModes().end(),
                    [](SheetModel::Mode mode) { return mode != SheetModel::Mode::automatic; });
    // True for an auto command while some fan is stuck or in a mode other than automatic, provided
    // the service has no machine note. It lifts the next two checks and no others.
    const bool handBack = c.verb == RemoteVerb::auto_ && holdsAFan && !model.service().machineNote();
    if (auto why = model.service().controlUnavailableReason(); why && !handBack) {
        return RemoteReply::refusal(RemoteReply::Code::noControl, L(*why));
    }
    if (!model.service().canControl() && !handBack) {
        return RemoteReply::refusal(
            RemoteReply::Code::noControl,
            L("Fan control needs Norlo\xE2\x80\x99s privileged helper. Install it in Settings."));
    }
    if (auto refusal = refuseOddValues(c)) {
        return *refusal;
    }
    // A held command arms its lease without a length, whatever seconds came along with it.
    std::optional<double> seconds = c.hold ? std::nullopt : c.seconds;
    // One command, whole: what no fan took changes nothing, and the reply says which fans took it.
    SheetModel::CommandScope scope(model);
    std::string message;
    switch (c.verb) {
    case RemoteVerb::boost:
        model.armLease(LeaseKind::boost, seconds);
        message = L("Every fan to maximum, %@.", {lasting(c)});
        break;
    case RemoteVerb::set:
        // Checked before armLease(), as the preset is below: a refused command must leave no lease
        // behind.
        if (!c.rpm) {
            return RemoteReply::refusal(RemoteReply::Code::refused, L("That command named no speed."));
        }
        model.armLease(LeaseKind::speed, seconds);
        model.holdSpeed(*c.rpm, c.fan);
        // Built after holdSpeed(), because the reply reads back the speed the model settled on.
        message = heldSpeedReply(c);
        break;
    case RemoteVerb::preset: {
        std::optional<FanPreset> preset;
        // Looks through allFanPresets only, so a user's own presets cannot be asked for this way.
        // A missing identifier matches nothing and is refused like an unknown one.
        for (FanPreset p : allFanPresets) {
            if (c.presetID && *c.presetID == toString(p)) {
                preset = p;
            }
        }
        if (!preset) {
            return RemoteReply::refusal(RemoteReply::Code::refused, L("Norlo does not know that preset."));
        }
        model.armLease(LeaseKind::preset, seconds);
        model.applyPresetFromRemote(*preset);
        message = L("%@, %@.", {displayName(*preset), lasting(c)});
        break;
    }
    case RemoteVerb::auto_:
        // The lease ends first, even when a single fan is handed back.
        model.endLease(false);
        if (c.fan) {
            model.setFanAuto(*c.fan);
            message = L("%@ is back on the system.", {fanName(*c.fan)});
        } else {
            model.returnToAuto();
            message = L("Every fan is back on the system.");
        }
        break;
    case RemoteVerb::status:
        break;
    }
    // The message above was written as if all fans had followed; if one did not, the refusal is
    // returned and the message is dropped.
    if (auto refusal = refusalOf(scope.finish())) {
        if (auto stuck = model.controlNote();
            c.verb == RemoteVerb::auto_ && !model.stuckFans().empty() && stuck) {
            // The fans the driver would not take back are named, with what to turn on.
            return RemoteReply::refusal(RemoteReply::Code::refused, *stuck);
        }
        return *refusal;
    }
    return RemoteReply(true, std::nullopt, message, snapshot());
}

// Sorts the fans into those that took the command and those that did not, and returns nothing when
// no fan refused, which perform() reads as success.
std::optional<RemoteReply>
RemoteControl::refusalOf(const std::vector<SheetModel::FanOutcome>& outcomes) const {
    // What each fan last did with the command, in the fans' order.
    std::vector<std::string> took;
    std::vector<std::pair<std::string, std::string>> refused; // name, reason
    for (const FanInfo& fan : model_->service().fans()) {
        // A fan may have several outcomes within one command, and the last one counts: refused and
        // then landed is landed. A fan without an outcome is named in neither list.
        const SheetModel::FanOutcome* last = nullptr;
        for (const auto& outcome : outcomes) {
            if (outcome.fanIndex == fan.index) {
                last = &outcome;
            }
        }
        if (!last) {
            continue;
        }
        if (last->landed) {
            took.push_back(fan.displayName());
        } else {
            refused.emplace_back(fan.displayName(), last->reason);
        }
    }
    if (refused.empty()) {
        return std::nullopt;
    }
    // One reason for all of them, or each fan's own.
    bool oneReason = std::all_of(refused.begin(), refused.end(),
                                 [&](const auto& r) { return r.second == refused.front().second; });
    std::string reasons;
    std::string names;
    // A reason shared by all refusing fans is given once, after the loop. Differing reasons are
    // paired with their fans, as in "Left: a; Right: b".
    for (const auto& [name, reason] : refused) {
        names += (names.empty() ? "" : ", ") + name;
        if (!oneReason) {
            reasons += (reasons.empty() ? "" : "; ") + name + ": " + reason;
        }
    }
    if (oneReason) {
        reasons = refused.front().second;
    }
    if (took.empty()) {
        return RemoteReply::refusal(RemoteReply::Code::refused,
                                    L("The fans did not take that command: %@.", {reasons}));
    }
    // Some fans followed and some did not: with Left landed and Right refused for "busy", the
    // English text is "Left took that command; Right did not: busy."
    std::string tookNames;
    for (const auto& name : took) {
        tookNames += (tookNames.empty() ? "" : ", ") + name;
    }
    return RemoteReply::refusal(RemoteReply::Code::refused,
                                L("%@ took that command; %@ did not: %@.", {tookNames, names, reasons}));
}

RemoteReply RemoteControl::handle(const RemoteCommand& command) {
    // On this object's own thread the command runs straight away. Submitting it would wait for
    // work that this same, now blocked, thread has to do.
    if (QThread::currentThread() == thread()) {
        return perform(command);
    }
    return handOver_->submit(command);
}

std::string RemoteControl::fanName(int fanIndex) const {
    for (const FanInfo& fan : model_->service().fans()) {
        if (fan.index == fanIndex) {
            return fan.displayName();
        }
    }
    return L("Fan %@", {std::to_string(fanIndex)});
}

// Needs c.rpm, which perform() has checked by then.
std::string RemoteControl::heldSpeedReply(const RemoteCommand& c) const {
    // Which fans hold it: the one named, the only one there is, or every fan.
    const auto fans = model_->service().fans();
    std::optional<std::string> which;
    if (c.fan) {
        which = fanName(*c.fan);
    } else if (fans.size() == 1) {
        which = fans.front().displayName();
    }
    // The speed actually held: the model limits it to the fan's range.
    const double held = model_->constRpm();
    // Asked for 9000 where the model holds 6200, the reply names both speeds. When the held speed
    // is equal or not finite, the plain sentence below gives the speed asked for.
    if (std::isfinite(held) && held != *c.rpm) {
        return which ? L("Holding %@ at %@ RPM, the nearest it allows to %@ RPM, %@.",
                         {*which, formatRPM(held), formatRPM(*c.rpm), lasting(c)})
                     : L("Holding every fan at %@ RPM, the nearest the fans allow to %@ RPM, %@.",
                         {formatRPM(held), formatRPM(*c.rpm), lasting(c)});
    }
    return which ? L("Holding %@ at %@ RPM, %@.", {*which, formatRPM(*c.rpm), lasting(c)})
                 : L("Holding every fan at %@ RPM, %@.", {formatRPM(*c.rpm), lasting(c)});
}

// Requires a lease and, for the fallback at the end, a lease label; humanStatus() tests for both
// before it calls.
std::string RemoteControl::leaseStatus() const {
    // What the lease holds, by name: the speed or the preset, not only that something is held.
    const SheetModel& model = *model_;
    const SheetModel::ModelLease& lease = *model.lease();
    switch (lease.kind) {
    case LeaseKind::boost:
        return L("Every fan at maximum");
    case LeaseKind::speed:
        return L("Holding %@ RPM", {formatRPM(model.constRpm())});
    case LeaseKind::preset:
        // A custom preset is looked for before a built-in one. With neither set, the switch is
        // left and the lease's label serves instead.
        if (model.customPreset()) {
            return L("Holding the preset %@", {model.customPreset()->name});
        }
        if (model.preset()) {
            return L("Holding the preset %@", {displayName(*model.preset())});
        }
        break;
    }
    return *model.leaseLabel();
}

std::string RemoteControl::humanStatus() const {
    const SheetModel& model = *model_;
    std::string text;
    if (auto label = model.leaseLabel(); !label || !model.lease()) {
        text = model.summary();
    } else if (model.leaseIsHeld()) {
        text = L("%@, until told otherwise.", {leaseStatus()});
    } else {
        double remaining = model.lease() ? std::max(0.0, model.lease()->remaining) : 0.0;
        // Rounded up, so 0.2 seconds left reads as 1, and 0 shows only once nothing remains.
        text = L("%@, %@s left.", {leaseStatus(), wholeNumber(std::ceil(remaining))});
    }
    // A lease names what the configuration does; a fan handed back meanwhile is named apart.
    if (model.leaseLabel()) {
        if (auto apart = model.fansApart(); !apart.empty()) {
            text += " " + apart;
        }
    }
    // The control temperature, by the sensor that gives it; a simulated one says so.
    if (model.hasTemperature()) {
        const std::string t = formatTemperature(settings_->temperatureUnit(), model.tempTarget(), 0);
        const std::string sensor = SensorNaming::display(model.service().sensorName());
        text +=
            " " + (model.service().isSimulated() ? L("Simulated control temperature: %@, %@.", {sensor, t})
                                                 : L("Control temperature: %@, %@.", {sensor, t}));
    } else {
        text += " " + L("No control temperature has been read.");
    }
    if (auto note = model.controlNote()) {
        text += " " + *note;
    }
    return text;
}

RemoteStatus RemoteControl::snapshot() const {
    SheetModel& model = *model_;
    RemoteStatus status;
    status.mode = std::string(toString(model.mode()));
    // From the model's last reading, never from the hardware: the answer must not wait on it.
    const auto fans = model.service().fans();
    // While no raw speeds are in, fanReadTargets() stands in for them. The list may be shorter
    // than the fan list; a missing or non-finite speed is reported as 0.
    const auto& rpms = model.lastRawRPMs().empty() ? model.fanReadTargets() : model.lastRawRPMs();
    for (std::size_t i = 0; i < fans.size(); ++i) {
        double rpm = i < rpms.size() ? rpms[i] : 0;
        status.fans.push_back({fans[i].index, fans[i].name, std::isfinite(rpm) ? rpm : 0, fans[i].maxRPM});
    }
    std::optional<SensorReading> hottest;
    for (const auto& reading : model.sensorsList()) {
        // Readings that are not finite are passed over, and of two equal ones the earlier stays.
        if (std::isfinite(reading.temp) && (!hottest || reading.temp > hottest->temp)) {
            hottest = reading;
        }
    }
    if (hottest) {
        status.hottest = RemoteStatus::Hottest{hottest->name, hottest->temp};
    }
    if (model.hasTemperature()) {
        status.control = RemoteStatus::Hottest{model.service().sensorName(), model.tempTarget()};
    }
    status.simulated = model.service().isSimulated();
    status.note = model.controlNote();
    const auto left = model.service().fansLeftToSystem();
    const auto& modes = model.fanModes();
    const auto& targets = model.fanTargets();
    // Modes and targets are matched by position, which works because status.fans was filled in the
    // fans' order. Stuck fans and those left to the system are matched by fan index instead.
    for (std::size_t i = 0; i < status.fans.size(); ++i) {
        auto& fan = status.fans[i];
        fan.forced = model.stuckFans().contains(fan.index);
        fan.monitored = left.contains(fan.index);
        // What this fan does, which may differ from the configuration's mode.
        using Mode = SheetModel::Mode;
        const Mode mode = i < modes.size() ? modes[i] : Mode::automatic;
        // Stuck wins over the other states. A fan left to the system counts as being with it even
        // if its mode says otherwise, and neither kind is given a target.
        if (fan.forced) {
            fan.state = std::string(RemoteStatus::Fan::stuck);
        } else if (mode == Mode::automatic || fan.monitored) {
            fan.state = std::string(RemoteStatus::Fan::withTheSystem);
        } else {
            fan.state =
                std::string(mode == Mode::constant ? RemoteStatus::Fan::held : RemoteStatus::Fan::steered);
            if (i < targets.size() && std::isfinite(targets[i])) {
                fan.target = targets[i];
            }
        }
    }
    if (const auto& lease = model.lease()) {
        status.lease = RemoteStatus::Lease{std::string(toString(lease->kind)), lease->remaining, lease->hold};
    }
    status.preset = model.configurationID();
    return status;
}

} // namespace norlo
