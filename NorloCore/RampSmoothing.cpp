/*
 * Keeps the numbers behind each smoothing setting in one table, rowOf, which the gate, averaging
 * and spring functions all read. Names work the same way: parseRampSmoothing compares against
 * toString while walking allCases, so a new setting must be added there too before it can be
 * parsed.
 */
#include "NorloCore/RampSmoothing.h"

namespace norlo {

namespace {

struct Row {
    double deadband;
    double minInterval;
    double urgentJump;
    double averageWindow;
    std::optional<double> rampResponse;
};

Row rowOf(RampSmoothing smoothing) {
    switch (smoothing) {
    case RampSmoothing::off:
        return {60, 2, 300, 5, std::nullopt};
    case RampSmoothing::light:
        return {100, 5, 400, 10, 4.0};
    case RampSmoothing::heavy:
        return {150, 8, 500, 20, 8.0};
    }
    // A value outside the enum gets the numbers of light, the default setting; change both rows
    // together.
    return {100, 5, 400, 10, 4.0};
}

} // namespace

std::string_view toString(RampSmoothing smoothing) {
    switch (smoothing) {
    case RampSmoothing::off:
        return "off";
    case RampSmoothing::light:
        return "light";
    case RampSmoothing::heavy:
        return "heavy";
    }
    return "light";
}

std::optional<RampSmoothing> parseRampSmoothing(std::string_view raw) {
    for (RampSmoothing s : RampSmoothings::allCases) {
        if (toString(s) == raw) {
            return s;
        }
    }
    return std::nullopt;
}

CommandGate commandGate(RampSmoothing smoothing) {
    Row row = rowOf(smoothing);
    return CommandGate(row.deadband, row.minInterval, row.urgentJump);
}

double averageWindow(RampSmoothing smoothing) {
    return rowOf(smoothing).averageWindow;
}

std::optional<double> rampResponse(RampSmoothing smoothing) {
    return rowOf(smoothing).rampResponse;
}

} // namespace norlo
