#pragma once
// Holds the interface's frame pulse for a test that steps the frames of rolling figures itself and counts
// what each repaints. Delivering what a step posted turns the event loop, and on a loaded machine that can
// take longer than a frame: the pulse's own timer would then beat in the middle, drawing a frame the test
// did not step and a repaint it did not expect.

#include "Norlo/GUI/Kit/FramePulse.h"

namespace norlo::test {

class HeldPulse {
public:
    HeldPulse() : wasHeld_(FramePulse::shared().isHeld()) { FramePulse::shared().setHeld(true); }
    ~HeldPulse() { FramePulse::shared().setHeld(wasHeld_); }
    HeldPulse(const HeldPulse&) = delete;
    HeldPulse& operator=(const HeldPulse&) = delete;

private:
    bool wasHeld_;
};

} // namespace norlo::test
