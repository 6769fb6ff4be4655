#include "Norlo/GUI/Kit/FramePulse.h"

#include <vector>

namespace norlo {

FramePulse& FramePulse::shared() {
    // Never destroyed: a timer must not outlive the application object, which a static's destructor
    // would run after.
    static auto* pulse = new FramePulse;
    return *pulse;
}

FramePulse::FramePulse() {
    timer_.setInterval(intervalMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
}

void FramePulse::join(const void* member, std::function<void()> tick) {
    members_[member] = std::move(tick);
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void FramePulse::leave(const void* member) {
    members_.erase(member);
    if (members_.empty()) {
        timer_.stop();
    }
}

void FramePulse::beat() {
    // A tick may end its own membership or another's (even delete another member's widget), so each
    // member still joined is looked up again before its tick runs.
    std::vector<const void*> now;
    now.reserve(members_.size());
    for (const auto& entry : members_) {
        now.push_back(entry.first);
    }
    for (const void* member : now) {
        auto it = members_.find(member);
        if (it != members_.end()) {
            const std::function<void()> tick = it->second;
            tick();
        }
    }
}

} // namespace norlo
