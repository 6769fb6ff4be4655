#include "Norlo/GUI/Window/StatsRailRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SensorGroup.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

double StatsRailRules::gpuTemp(const std::vector<SensorReading>& sensors, double displayTemp) {
    std::optional<double> hottest;
    for (const auto& s : sensors) {
        if (SensorGroups::of(s.key, s.name) == SensorGroup::gpu) {
            hottest = hottest ? std::max(*hottest, s.temp) : s.temp;
        }
    }
    if (hottest) {
        return *hottest;
    }
    return std::max(displayTemp - gpuEstimateOffset, gpuEstimateFloor);
}

ThemeRole StatsRailRules::cpuColor(double displayTemp) {
    if (displayTemp > hotAbove) {
        return &Theme::hot;
    }
    if (displayTemp > warmAbove) {
        return &Theme::wheat;
    }
    return &Theme::textPrimary;
}

double StatsRailRules::socWatts(double displayTemp) {
    // Below about 19 °C the estimate would turn negative, and a chip never gives power back.
    double watts = (displayTemp - 62) * 0.42 + 18;
    return watts < 0 ? 0.0 : watts; // NaN stays NaN
}

std::string StatsRailRules::socText(double displayTemp) {
    double w = socWatts(displayTemp);
    if (!std::isfinite(w)) {
        return "—";
    }
    std::array<char, 64> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), w, std::chars_format::fixed, 1);
    if (r.ec != std::errc()) {
        return "—";
    }
    return std::string(buf.data(), r.ptr) + "W";
}

std::vector<RailSegment> StatsRailRules::segments(const Input& in) {
    std::vector<RailSegment> out;
    out.push_back({"cpu", "CPU", formatTemperature(in.unit, in.displayTemp, 0), cpuColor(in.displayTemp)});
    out.push_back(
        {"gpu", "GPU", formatTemperature(in.unit, gpuTemp(in.sensors, in.displayTemp), 0), std::nullopt});
    if (in.fans.empty()) {
        out.push_back({"cooling", L("Cooling"), L("passive"), &Theme::textSecondary});
    } else {
        for (std::size_t i = 0; i < std::min<std::size_t>(2, in.fans.size()); ++i) {
            const FanInfo& fan = in.fans[i];
            bool failed = i < in.failed.size() && in.failed[i];
            double rpm = i < in.fanDisplayRpms.size() ? in.fanDisplayRpms[i] : 0;
            out.push_back({fan.smcKey, SensorNaming::shortFanDisplay(fan.name), failed ? "—" : formatRPM(rpm),
                           std::nullopt});
        }
    }
    out.push_back({"soc", L("SoC"), socText(in.displayTemp), std::nullopt});
    return out;
}

WindSpeeds StatsRailRules::windSpeeds(const std::vector<double>& rpms) {
    if (rpms.empty()) {
        return {};
    }
    if (rpms.size() == 1) {
        return {rpms[0], rpms[0]};
    }
    return {rpms[0], rpms[1]};
}

} // namespace norlo
