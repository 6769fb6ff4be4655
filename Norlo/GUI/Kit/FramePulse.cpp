#include "Norlo/GUI/Kit/FramePulse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Norlo/GUI/Kit/WindowSight.h"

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

void FramePulse::join(const void* member, std::function<void()> tick, int steps, bool follows,
                      QWidget* view) {
    const bool wasBeating = isBeating();
    Member& m = members_[member];
    m.tick = std::move(tick);
    m.steps = std::max(1, steps);
    m.follows = follows;
    m.view = view;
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

bool FramePulse::waits(const Member& m) {
    if (m.view.isNull()) {
        return false;
    }
    const WindowSight* sight = WindowSight::existing(m.view);
    return sight != nullptr && sight->awaitsFrame();
}

bool FramePulse::awaitsFrame(const void* member) const {
    const auto it = members_.find(member);
    return it != members_.end() && waits(it->second);
}

void FramePulse::askFrames(const std::vector<QPointer<QWidget>>& views) {
    std::vector<WindowSight*> asked;
    for (const QPointer<QWidget>& view : views) {
        WindowSight* sight = view.isNull() ? nullptr : WindowSight::of(view);
        if (sight == nullptr || std::find(asked.begin(), asked.end(), sight) != asked.end()) {
            continue;
        }
        asked.push_back(sight);
        if (std::find(heard_.begin(), heard_.end(), sight) == heard_.end()) {
            std::erase_if(heard_, [](const QPointer<QObject>& s) { return s.isNull(); });
            heard_.emplace_back(sight);
            // An answer lets the window's members tick at their next step, or at once if it is past.
            QObject::connect(sight, &WindowSight::frameCame, &timer_, [this] { schedule(); });
        }
        sight->askFrame();
    }
}

void FramePulse::runDue() {
    const long long now = (nanosecondsNow() + earlyNanoseconds) / stepNanoseconds;
    std::vector<QPointer<QWidget>> views;
    tickMembers(
        [this, now](Member& m) {
            if (m.next > now || waits(m)) {
                return false; // not yet due, or its window has not answered the last frame
            }
            // A step missed under load is not made up: the member is next due after now.
            const int steps = stepsOf(m);
            m.next = (now / steps + 1) * steps;
            return true;
        },
        &views);
    askFrames(views);
    // In the same pass: what a rider repaints goes out with the members' frames.
    beatRiders();
    schedule();
}

void FramePulse::tickMembers(const std::function<bool(Member&)>& due, std::vector<QPointer<QWidget>>* views) {
    // A tick may end its own membership or another's (even delete another member's widget), so each
    // member still joined is looked up again before its tick runs.
    std::vector<const void*> now;
    now.reserve(members_.size());
    for (auto& [member, m] : members_) {
        if (due(m)) {
            now.push_back(member);
            if (views != nullptr && !m.view.isNull()) {
                views->push_back(m.view);
            }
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
    // Members waiting for their window's answer are not due: with none other, the timer sleeps until an
    // answer comes (a window never answered, as one the compositor does not show, costs nothing).
    long long next = -1;
    for (const auto& [member, m] : members_) {
        if (!waits(m)) {
            next = next < 0 ? m.next : std::min(next, m.next);
        }
    }
    if (next < 0) {
        timer_.stop();
        return;
    }
    // Whole milliseconds, rounded up: the timer never fires before the step.
    const long long wait = next * stepNanoseconds - nanosecondsNow();
    timer_.start(wait <= 0 ? 0 : static_cast<int>((wait + 999'999) / 1'000'000));
}

} // namespace norlo
