/*
 * Averages the latest readings and moves the steadied value only when their mean is at least one
 * deadband away from it.
 */
#include "NorloCore/ReadingDebouncer.h"

#include <cmath>

namespace norlo {

double ReadingDebouncer::add(double reading) {
    if (!std::isfinite(reading)) {
        return value;
    }
    if (!std::isfinite(value)) {
        window.assign(1, reading);
        value = reading;
        return value;
    }
    // With a deadband of 50, a jump of 200 or more drops the older readings, which would otherwise
    // hold the mean back.
    if (std::fabs(reading - value) >= 4 * deadband) {
        window.assign(1, reading);
    } else {
        window.push_back(reading);
        while (window.size() > size_t(windowSize)) {
            window.pop_front();
        }
    }
    double sum = 0;
    for (double r : window) {
        sum += r;
    }
    double mean = sum / double(window.size());
    if (std::fabs(mean - value) >= deadband) {
        value = mean;
    }
    return value;
}

} // namespace norlo
