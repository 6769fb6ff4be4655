#pragma once
// The four built-in presets and their reference curves.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorloCore/FanCurve.h"

namespace norlo {

enum class FanPreset { silent, balanced, cool, max };

// The presets in the order the screens list them.
inline constexpr std::array<FanPreset, 4> allFanPresets = {FanPreset::silent, FanPreset::balanced,
                                                           FanPreset::cool, FanPreset::max};

// The stored name ("Silent", "Balanced", "Cool", "Max"), also the preset's id.
std::string_view toString(FanPreset preset);
// Exactly the stored names: case-sensitive, no trimming.
std::optional<FanPreset> parseFanPreset(std::string_view text);
// The localised name.
std::string displayName(FanPreset preset);

// The reference curve, on a scale where 1200 RPM stands for a fan's hardware minimum and 6200 for its
// maximum.
const std::vector<CurvePoint>& presetPoints(FanPreset preset);

// The reference scale of presetPoints.
struct PresetScale {
    static constexpr double referenceMin = 1200;
    static constexpr double referenceMax = 6200;
};

// Maps reference points into a fan's grid: temperatures kept, each speed moved linearly from
// 1200...6200 to hardwareMin...rpmMax and rounded to 20 RPM (halves away from zero). Nothing is clamped.
std::vector<CurvePoint> scaledPoints(const std::vector<CurvePoint>& reference, const FanGrid& grid);

// Pads the shorter of two non-empty point lists with copies of its last point so that both animate
// point by point; an empty list is never padded.
std::pair<std::vector<CurvePoint>, std::vector<CurvePoint>> morphPadded(std::vector<CurvePoint> from,
                                                                        std::vector<CurvePoint> to);

} // namespace norlo
