#pragma once
// The user's smoothing setting for steered fan speeds and every number it chooses.

#include <array>
#include <optional>
#include <string_view>

#include "NorloCore/CommandGate.h"

namespace norlo {

enum class RampSmoothing { off, light, heavy };

std::string_view toString(RampSmoothing smoothing);
std::optional<RampSmoothing> parseRampSmoothing(std::string_view raw);

struct RampSmoothings {
    // The order of the settings screen's choices.
    static constexpr std::array<RampSmoothing, 3> allCases = {RampSmoothing::off, RampSmoothing::light,
                                                              RampSmoothing::heavy};
    // The setting's value when nothing is stored.
    static constexpr RampSmoothing defaultValue = RampSmoothing::light;
};

// A fresh gate with the setting's deadband, minimum interval and urgent jump, and no write recorded.
CommandGate commandGate(RampSmoothing smoothing);
// Seconds over which the steering temperature is averaged.
double averageWindow(RampSmoothing smoothing);
// Response in seconds of the spring that eases steered commands; absent when commands are not eased.
std::optional<double> rampResponse(RampSmoothing smoothing);

} // namespace norlo
