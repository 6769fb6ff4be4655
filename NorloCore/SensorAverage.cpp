#include "NorloCore/SensorAverage.h"

#include <cmath>

namespace norlo {

double SensorAverage::add(double sample, double now) {
    if (!std::isfinite(now)) {
        return value().value_or(sample);
    }
    if (std::isfinite(sample)) {
        samples.emplace_back(now, sample);
    }
    // Samples are appended in time order, so the old ones sit at the front; a caller whose clock went
    // backwards still gets every stale sample removed.
    std::erase_if(samples, [&](const auto& s) { return now - s.first > window; });
    return value().value_or(sample);
}

std::optional<double> SensorAverage::value() const {
    if (samples.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (const auto& s : samples) {
        sum += s.second;
    }
    return sum / double(samples.size());
}

} // namespace norlo
