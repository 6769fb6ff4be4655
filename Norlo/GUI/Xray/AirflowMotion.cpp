/*
 * Keeps the eased fan speeds, the phases and the clock that each airflow frame is drawn from.
 * update() stores the targets and reports whether the zoom moved or new tables must go to the GPU.
 * For a frame, frame() turns a clock reading into a bounded step, step() moves speeds and phases
 * by it, and motionTable() pairs them up for upload.
 */
#include "Norlo/GUI/Xray/AirflowMotion.h"

#include <algorithm>
#include <cmath>

namespace norlo {

AirflowMotion::Update AirflowMotion::update(const XrayFlowField& field, const std::vector<double>& speeds,
                                            double newZoom, std::array<double, 2> newAnchor,
                                            bool lightPrinting, bool hasDevice) {
    const float oldZoom = zoom;
    zoom = static_cast<float>(newZoom);
    anchor = {static_cast<float>(newAnchor[0]), static_cast<float>(newAnchor[1])};
    light = lightPrinting ? 1.0F : 0.0F;
    const std::size_t n = field.seats.size();
    targetSpeeds.assign(n, 0.0F);
    for (std::size_t i = 0; i < n && i < speeds.size(); ++i) {
        const double s = speeds[i];
        targetSpeeds[i] = s >= 0 ? static_cast<float>(std::min(s, 1.0)) : 0.0F; // NaN fails the test too
    }
    // Only a change in the seat count restarts the phases; another field with as many seats
    // carries them on, so its blades do not jump.
    if (smoothSpeeds.size() != n) {
        smoothSpeeds = targetSpeeds;
        phases.assign(n, 0.0F);
    }
    Update result;
    // A refused field leaves fieldId as it was, so the same field is taken by a later update once
    // the conditions hold.
    if ((!fieldId || *fieldId != field.id) && hasDevice && !field.points.empty()) {
        fieldId = field.id;
        laneCount = field.laneCount;
        seatCount = static_cast<int>(n);
        result.upload = true;
    }
    result.zoomChanged = std::abs(oldZoom - zoom) > 1e-4F;
    return result;
}

bool AirflowMotion::step(double dt) {
    if (smoothSpeeds.empty()) {
        return false;
    }
    // Exponential easing does not depend on the frame rate: two steps of dt/2 close as much of the
    // gap as one of dt. A dt of 0.35 s closes about 63 % of it, and a dt of 0 gives k = 0.
    const double k = 1 - std::exp(-dt / timeConstant);
    for (std::size_t i = 0; i < smoothSpeeds.size(); ++i) {
        const double target = i < targetSpeeds.size() ? targetSpeeds[i] : 0;
        double smooth = smoothSpeeds[i];
        smooth += (target - smooth) * k;
        smoothSpeeds[i] = static_cast<float>(smooth);
        if (i < phases.size()) {
            phases[i] += static_cast<float>(smooth * dt);
        }
    }
    return true;
}

double AirflowMotion::frame(double now) {
    double dt = lastFrameTime ? now - *lastFrameTime : 0;
    // Written as a negated test so that NaN becomes 0 too; the first frame, with no earlier
    // reading, also gives 0.
    if (!(dt > 0)) {
        dt = 0;
    }
    // After a stall of 2 s the motion goes on by 1/15 s instead of leaping.
    dt = std::min(dt, maxFrameStep);
    lastFrameTime = now;
    animationTime += static_cast<float>(dt);
    return dt;
}

std::vector<std::array<float, 2>> AirflowMotion::motionTable() const {
    std::vector<std::array<float, 2>> table;
    for (std::size_t i = 0; i < smoothSpeeds.size(); ++i) {
        table.push_back({smoothSpeeds[i], i < phases.size() ? phases[i] : 0.0F});
    }
    return table;
}

double AirflowMotion::clampedResolution(double requested) {
    // std::clamp would let NaN through, hence the test; infinities give the minimum too.
    return std::isfinite(requested) ? std::clamp(requested, minResolution, maxResolution) : minResolution;
}

bool AirflowMotion::needsResize(double current, double requested) {
    return std::abs(clampedResolution(requested) - current) > resizeTolerance;
}

} // namespace norlo
