#pragma once
// The mean of a reading over the last few seconds: steers the fans from a calm temperature.

#include <deque>
#include <optional>
#include <utility>

namespace norlo {

class SensorAverage {
public:
    explicit SensorAverage(double window) : window(window) {}

    // Adds a sample taken at time now (seconds) and drops every sample more than window seconds older;
    // the result is the mean of what remains. A value or time that is not finite is not taken in (one
    // missed reading must not spoil the mean for a whole window): the result is then the mean as it
    // stands, or the value itself when there is nothing to average.
    double add(double sample, double now);
    // The mean of the samples as they stand; absent when there are none.
    std::optional<double> value() const;
    void reset() { samples.clear(); }

    double window; // seconds

    bool operator==(const SensorAverage&) const = default;

private:
    std::deque<std::pair<double, double>> samples; // (time, value), oldest first
};

} // namespace norlo
