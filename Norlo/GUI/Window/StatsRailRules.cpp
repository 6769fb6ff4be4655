#include "Norlo/GUI/Window/StatsRailRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SensorGroup.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

double StatsRailRules::gpuTemp(std::span<const SensorReading> sensors, double displayTemp) {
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

namespace {

// The power's figure as socText prints it, without the unit, into `buf`; empty when there is none.
std::string_view wattsFigure(double displayTemp, std::array<char, 64>& buf) {
    double w = StatsRailRules::socWatts(displayTemp);
    if (!std::isfinite(w)) {
        return {};
    }
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), w, std::chars_format::fixed, 1);
    if (r.ec != std::errc()) {
        return {};
    }
    return {buf.data(), static_cast<std::size_t>(r.ptr - buf.data())};
}

} // namespace

std::string StatsRailRules::socText(double displayTemp) {
    std::array<char, 64> buf{};
    const std::string_view figure = wattsFigure(displayTemp, buf);
    return figure.empty() ? "—" : std::string(figure) + "W";
}

RailFigures::Slot& RailFigures::slot(std::size_t index) {
    if (slots_.size() <= index) {
        slots_.resize(index + 1);
    }
    return slots_[index];
}

std::string RailFigures::temperature(std::size_t index, TemperatureUnit unit, double celsius) {
    // A whole degree is printed as the value rounded half to even, its sign kept ("-0"): the figure is
    // that number, and equal numbers print equal texts.
    const double shown = std::nearbyint(temperatureValue(unit, celsius));
    Slot& s = slot(index);
    if (!s.set || s.unit != unit || !(s.shown == shown) || std::signbit(s.shown) != std::signbit(shown)) {
        s.text = formatTemperature(unit, celsius, 0);
        s.unit = unit;
        s.shown = shown;
        s.set = true;
        ++formatted_;
    }
    return s.text;
}

std::string RailFigures::rpm(std::size_t index, double rpm) {
    // Whole RPM, halves away from zero; "-0" is never printed. Every value that is not a number prints
    // the same dash, and is formatted anew (it never equals itself).
    const double shown = std::round(rpm);
    Slot& s = slot(index);
    if (!s.set || !(s.shown == shown)) {
        s.text = formatRPM(rpm);
        s.shown = shown;
        s.set = true;
        ++formatted_;
    }
    return s.text;
}

std::string RailFigures::watts(double displayTemp) {
    std::array<char, 64> buf{};
    const std::string_view figure = wattsFigure(displayTemp, buf);
    if (figure.empty()) {
        return "—";
    }
    if (!wattsSet_ || figure != watts_) {
        watts_ = figure;
        wattsSet_ = true;
        ++formatted_;
    }
    return watts_ + "W";
}

std::vector<RailSegment> StatsRailRules::segments(const Input& in, RailFigures* figures) {
    RailFigures once;
    RailFigures& f = figures != nullptr ? *figures : once;
    std::vector<RailSegment> out;
    out.reserve(5);
    out.push_back({"cpu", "CPU", f.temperature(0, in.unit, in.displayTemp), cpuColor(in.displayTemp)});
    out.push_back(
        {"gpu", "GPU", f.temperature(1, in.unit, gpuTemp(in.sensors, in.displayTemp)), std::nullopt});
    if (in.fans.empty()) {
        out.push_back({"cooling", L("Cooling"), L("passive"), &Theme::textSecondary});
    } else {
        for (std::size_t i = 0; i < std::min<std::size_t>(2, in.fans.size()); ++i) {
            const FanInfo& fan = in.fans[i];
            bool failed = i < in.failed.size() && in.failed[i];
            double rpm = i < in.fanDisplayRpms.size() ? in.fanDisplayRpms[i] : 0;
            out.push_back({fan.smcKey, SensorNaming::shortFanDisplay(fan.name),
                           failed ? "—" : f.rpm(2 + i, rpm), std::nullopt});
        }
    }
    out.push_back({"soc", L("SoC"), f.watts(in.displayTemp), std::nullopt});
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
