/*
 * Maps a temperature to a colour by blending linearly between neighbouring stops, with the end
 * colours held outside their range.
 */
#include "NorloCore/ThermalRamp.h"

namespace norlo {

RGB ThermalRamp::color(double at) {
    return interpolate(stops, at);
}

RGB ThermalRamp::interpolate(std::span<const Stop> stops, double t) {
    if (stops.empty()) {
        return {};
    }
    if (t <= stops.front().temp) {
        return stops.front().color;
    }
    if (t >= stops.back().temp) {
        return stops.back().color;
    }
    for (size_t i = 1; i < stops.size(); ++i) {
        const Stop& upper = stops[i];
        if (upper.temp >= t) {
            const Stop& lower = stops[i - 1];
            // The previous stop lies strictly below t, so the divisor is positive. For t = 62.5
            // between 55 and 70, f is 7.5 / 15 = 0.5.
            double f = (t - lower.temp) / (upper.temp - lower.temp);
            auto mix = [f](double a, double b) { return a + (b - a) * f; };
            return {mix(lower.color.r, upper.color.r), mix(lower.color.g, upper.color.g),
                    mix(lower.color.b, upper.color.b)};
        }
    }
    // Only a temperature that compares false with every stop (not a number) gets here.
    return stops.back().color;
}

} // namespace norlo
