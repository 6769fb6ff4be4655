#pragma once
// Turns fan speeds into impeller angles and the phase of moving airflow lines, integrating over real time
// in fixed 1/60 s steps so an animation keeps its pace whatever the frame rate and never jumps far after
// a pause.

#include <optional>

namespace norlo {

struct AirflowFrame {
    double left = 0;  // angle of the left impeller, in the animation's own units
    double right = 0; // angle of the right impeller
    double flow = 0;  // phase of the airflow lines
    bool operator==(const AirflowFrame&) const = default;
};

class AirflowClock {
public:
    // At most this many 1/60 s steps are taken by one sample, however long the gap.
    static constexpr double maxSteps = 4;

    // Advances the clock to a date (seconds since the 2001 reference date) and returns the new frame.
    // A cold clock, or one sampled while not running, only records the time.
    AirflowFrame sample(double date, double leftRPM, double rightRPM, double maxRPM, bool hasFans,
                        bool running);

    const AirflowFrame& frame() const { return frame_; }
    std::optional<double> lastTime() const { return lastTime_; }

private:
    AirflowFrame frame_;
    std::optional<double> lastTime_;
};

} // namespace norlo
