#pragma once
// One frame timer for the interface's small continuous animations: rolling figures, wind lines, the
// spin-up arc. Those that run at the same time tick in the same pass of the event loop, so what they
// repaint is painted and sent to the display together: one wake-up, one repaint and one round trip to the
// X server a frame, where a timer each, at its own phase, made one of each per animation. The timer runs
// only while some member is joined.

#include <functional>
#include <map>

#include <QTimer>

namespace norlo {

class FramePulse {
public:
    static constexpr int intervalMilliseconds = 33; // 30 frames a second at most

    // The interface thread's pulse, made on first use and kept for the process.
    static FramePulse& shared();

    // Ticks `member` at every frame until it leaves; joining again replaces its tick.
    void join(const void* member, std::function<void()> tick);
    void leave(const void* member);
    bool has(const void* member) const { return members_.contains(member); }
    bool isRunning() const { return timer_.isActive(); }
    // One frame: ticks every member joined (the timer calls it).
    void beat();

private:
    FramePulse();

    std::map<const void*, std::function<void()>> members_;
    QTimer timer_;
};

} // namespace norlo
