#pragma once
// The state behind the GPU airflow layer: the flow field it holds, the fan speeds eased towards their
// targets, the per-seat phases (the integral of the drawn speed), the frame clock with its stall clamp,
// and the resolution rule of its drawable.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Norlo/GUI/Xray/XrayFlowField.h"

namespace norlo {

struct AirflowMotion {
    static constexpr double timeConstant = 0.35; // s, of the speed easing
    static constexpr double maxFrameStep = 1.0 / 15;
    static constexpr double minResolution = 1;
    static constexpr double maxResolution = 3;
    static constexpr double resizeTolerance = 0.01;

    std::optional<std::string> fieldId;
    int laneCount = 0;
    int seatCount = 0;
    std::vector<float> targetSpeeds;
    std::vector<float> smoothSpeeds;
    std::vector<float> phases;
    float zoom = 1;
    std::array<float, 2> anchor{0.5F, 0.5F};
    float light = 0;
    float animationTime = 0;
    std::optional<double> lastFrameTime;

    struct Update {
        bool zoomChanged = false;
        bool upload = false; // a field with a new id: its tables go to the GPU
    };
    // Stores zoom, anchor and printing; clamps the speeds to one per seat in 0…1 (negative and NaN give
    // 0); seats of a new count start at their targets; a field is taken only under a new id, with a
    // device and at least one point.
    Update update(const XrayFlowField& field, const std::vector<double>& speeds, double newZoom,
                  std::array<double, 2> newAnchor, bool lightPrinting, bool hasDevice);
    // Eases the speeds by dt (time constant 0.35 s) and integrates them into the phases; false without seats.
    bool step(double dt);
    // The step of a frame at a clock reading: negative as 0, at most 1/15 s; adds it to the animation time.
    double frame(double now);
    // One (speed, phase) pair per seat, as the shading reads them.
    std::vector<std::array<float, 2>> motionTable() const;

    static double clampedResolution(double requested);
    static bool needsResize(double current, double requested);
};

} // namespace norlo
