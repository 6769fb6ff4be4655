#include "Norlo/GUI/Kit/FramePulse.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace norlo {

namespace {

constexpr long long stepNanoseconds = 1'000'000'000LL / FramePulse::stepsPerSecond;
// The timer counts whole milliseconds and may fire a little before the nanosecond of a step: a step this
// close counts as come, rather than costing one more wake-up to reach it.
constexpr long long earlyNanoseconds = 2'000'000;

} // namespace

FramePulse& FramePulse::shared() {
    // Never destroyed: a timer must not outlive the application object, which a static's destructor
    // would run after.
    static auto* pulse = new FramePulse;
    return *pulse;
}

FramePulse::FramePulse(std::function<long long()> nanoseconds) : nanoseconds_(std::move(nanoseconds)) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { runDue(); });
}

int FramePulse::stepsFor(int intervalMilliseconds) {
    return std::max(1, static_cast<int>(std::lround(intervalMilliseconds * stepsPerSecond / 1000.0)));
}

long long FramePulse::nanosecondsNow() const {
    return nanoseconds_ ? nanoseconds_() : clock_.nsecsElapsed();
}

int FramePulse::stepsOf(const Member& m) const {
    int steps = m.steps;
    if (m.follows) {
        for (const auto& [member, leader] : members_) {
            if (!leader.follows) {
                steps = std::max(steps, leader.steps);
            }
        }
    }
    return steps;
}

void FramePulse::join(const void* member, std::function<void()> tick, int steps, bool follows) {
    const bool wasBeating = isBeating();
    Member& m = members_[member];
    m.tick = std::move(tick);
    m.steps = std::max(1, steps);
    m.follows = follows;
    m.next = (nanosecondsNow() / stepNanoseconds / m.steps + 1) * m.steps;
    schedule();
    if (!wasBeating) {
        beatingChanged();
    }
}

void FramePulse::leave(const void* member) {
    if (members_.erase(member) == 0) {
        return;
    }
    schedule();
    if (!isBeating()) {
        beatingChanged();
    }
}

void FramePulse::setHeld(bool held) {
    held_ = held;
    schedule();
}

void FramePulse::addRider(const void* rider, std::function<void()> beat,
                          std::function<void()> beatingChanged) {
    riders_[rider] = Rider{std::move(beat), std::move(beatingChanged)};
}

void FramePulse::removeRider(const void* rider) {
    riders_.erase(rider);
}

void FramePulse::beatingChanged() {
    for (const void* rider : riderKeys()) {
        if (auto it = riders_.find(rider); it != riders_.end() && it->second.beatingChanged) {
            const std::function<void()> call = it->second.beatingChanged;
            call();
        }
    }
}

void FramePulse::beatRiders() {
    for (const void* rider : riderKeys()) {
        if (auto it = riders_.find(rider); it != riders_.end() && it->second.beat) {
            const std::function<void()> call = it->second.beat;
            call();
        }
    }
}

std::vector<const void*> FramePulse::riderKeys() const {
    // A rider's call may remove itself or another rider, so each is looked up again before it runs.
    std::vector<const void*> keys;
    keys.reserve(riders_.size());
    for (const auto& [rider, r] : riders_) {
        keys.push_back(rider);
    }
    return keys;
}

void FramePulse::beat() {
    tickMembers([](Member&) { return true; });
}

void FramePulse::runDue() {
    const long long now = (nanosecondsNow() + earlyNanoseconds) / stepNanoseconds;
    tickMembers([this, now](Member& m) {
        if (m.next > now) {
            return false;
        }
        // A step missed under load is not made up: the member is next due after now.
        const int steps = stepsOf(m);
        m.next = (now / steps + 1) * steps;
        return true;
    });
    // In the same pass: what a rider repaints goes out with the members' frames.
    beatRiders();
    schedule();
}

void FramePulse::tickMembers(const std::function<bool(Member&)>& due) {
    // A tick may end its own membership or another's (even delete another member's widget), so each
    // member still joined is looked up again before its tick runs.
    std::vector<const void*> now;
    now.reserve(members_.size());
    for (auto& [member, m] : members_) {
        if (due(m)) {
            now.push_back(member);
        }
    }
    for (const void* member : now) {
        auto it = members_.find(member);
        if (it != members_.end()) {
            const std::function<void()> tick = it->second.tick;
            tick();
        }
    }
}

void FramePulse::schedule() {
    if (members_.empty() || held_) {
        timer_.stop();
        return;
    }
    // A follower waits for its leader's next step (all rates count from step 0, so their steps meet).
    for (auto& [member, m] : members_) {
        if (m.follows) {
            const int steps = stepsOf(m);
            m.next = (m.next + steps - 1) / steps * steps;
        }
    }
    long long next = members_.begin()->second.next;
    for (const auto& [member, m] : members_) {
        next = std::min(next, m.next);
    }
    // Whole milliseconds, rounded up: the timer never fires before the step.
    const long long wait = next * stepNanoseconds - nanosecondsNow();
    timer_.start(wait <= 0 ? 0 : static_cast<int>((wait + 999'999) / 1'000'000));
}

} // namespace norlo
