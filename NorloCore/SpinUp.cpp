/*
 * Keeps a start time for each watched fan and a set of fans that gave up; a fan is in at most one
 * of them, since expect refuses a fan found in either and observe moves it across.
 */
#include "NorloCore/SpinUp.h"

#include <cmath>

namespace norlo {

void SpinUp::expect(int fanIndex, std::optional<double> reading, double now) {
    // A repeated command keeps the first start time, so it cannot prolong a watch.
    if (since_.contains(fanIndex) || gaveUp.contains(fanIndex) || !reading || std::isnan(*reading) ||
        *reading >= turningRPM || !std::isfinite(now)) {
        return;
    }
    since_[fanIndex] = now;
}

void SpinUp::observe(const std::map<int, double>& readings, double now) {
    for (const auto& [fan, rpm] : readings) {
        if (rpm >= turningRPM) {
            since_.erase(fan);
            gaveUp.erase(fan);
        }
    }
    if (!std::isfinite(now)) {
        return;
    }
    for (auto it = since_.begin(); it != since_.end();) {
        if (now - it->second >= patience) {
            gaveUp.insert(it->first);
            it = since_.erase(it);
        } else {
            ++it;
        }
    }
}

void SpinUp::release(int fanIndex) {
    since_.erase(fanIndex);
    gaveUp.erase(fanIndex);
}

} // namespace norlo
