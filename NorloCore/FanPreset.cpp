/*
 * Gives the built-in presets their stored and localised names and their reference curves, and fits
 * a reference curve to one fan. Parsing and translation both start from toString, so its texts are
 * storage keys and translation keys at once. Reference curves use a scale shared by the presets;
 * scaledPoints turns them into real speeds for a given grid. morphPadded works on two finished
 * point lists and needs neither names nor scale.
 */
#include "NorloCore/FanPreset.h"

#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

// The stored names are also the source texts of the display names.
std::string_view toString(FanPreset preset) {
    switch (preset) {
    case FanPreset::silent:
        return Lkey("Silent");
    case FanPreset::balanced:
        return Lkey("Balanced");
    case FanPreset::cool:
        return Lkey("Cool");
    case FanPreset::max:
        return Lkey("Max");
    }
    // Reached only by a value outside the enumerators; presetPoints falls back to the same preset.
    return Lkey("Balanced");
}

std::optional<FanPreset> parseFanPreset(std::string_view text) {
    for (auto preset : allFanPresets) {
        if (toString(preset) == text) {
            return preset;
        }
    }
    return std::nullopt;
}

std::string displayName(FanPreset preset) {
    return L(toString(preset));
}

// The lists are function-local statics, built on the first call, so the returned reference stays
// valid after the call.
const std::vector<CurvePoint>& presetPoints(FanPreset preset) {
    static const std::vector<CurvePoint> silent = {
        {35, 1200}, {60, 1500}, {76, 2300}, {90, 3500}, {100, 4300}};
    static const std::vector<CurvePoint> balanced = {
        {35, 1200}, {52, 1700}, {68, 3120}, {80, 4500}, {95, 6200}};
    static const std::vector<CurvePoint> cool = {{30, 1900}, {45, 2700}, {60, 3900}, {75, 5200}, {88, 6200}};
    static const std::vector<CurvePoint> max = {{30, 6200}, {100, 6200}};
    switch (preset) {
    case FanPreset::silent:
        return silent;
    case FanPreset::balanced:
        return balanced;
    case FanPreset::cool:
        return cool;
    case FanPreset::max:
        return max;
    }
    return balanced;
}

std::vector<CurvePoint> scaledPoints(const std::vector<CurvePoint>& reference, const FanGrid& grid) {
    constexpr double span = PresetScale::referenceMax - PresetScale::referenceMin;
    std::vector<CurvePoint> out;
    out.reserve(reference.size());
    for (const auto& p : reference) {
        // With a grid of 1000...5000 RPM, a reference speed of 3120 gives 4000 * 1920 / 5000 +
        // 1000 = 2536, stored as 2540.
        double rpm =
            (grid.rpmMax - grid.hardwareMin) * (p.rpm - PresetScale::referenceMin) / span + grid.hardwareMin;
        out.emplace_back(p.temp, roundToStep(rpm, 20));
    }
    return out;
}

std::pair<std::vector<CurvePoint>, std::vector<CurvePoint>> morphPadded(std::vector<CurvePoint> from,
                                                                        std::vector<CurvePoint> to) {
    if (!from.empty() && from.size() < to.size()) {
        CurvePoint last = from.back();
        from.resize(to.size(), last);
    }
    // Once the first block has padded, the sizes match and this one is skipped.
    if (!to.empty() && to.size() < from.size()) {
        CurvePoint last = to.back();
        to.resize(from.size(), last);
    }
    return {std::move(from), std::move(to)};
}

} // namespace norlo
