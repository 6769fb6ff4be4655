#pragma once
// One frame timer for the interface's continuous animations: rolling figures, wind lines, the spin-up arc
// and the X-ray's air. Those that run at the same time tick in the same pass of the event loop, so what
// they repaint is painted and sent to the display together: one wake-up, one repaint and one round trip to
// the X server a frame, where a timer each, at its own phase, made one of each per animation. Members tick
// on a shared grid of sixtieths of a second, every so many steps (two: 30 frames a second; the X-ray's air
// three: 20), so members of different rates meet whenever their steps do. The timer sleeps until the next
// step some member is due at, and runs only while some member is joined. Riders (the model's display
// frame) do not keep it running: they are called after each of its passes, to do work that falls due in
// them without a wake-up of their own.
//
// A member that names the view it draws in is paced by that view's window too: after a pass that ticked
// it, the window is asked for its next frame (`WindowSight::askFrame`), and the member waits, however due,
// until the window system answers. A window the compositor no longer shows is never answered, and its
// members stop without a wake-up more; the answer, when the window is seen again, brings them back at
// once. What moves goes by the time elapsed, so frames that wait change no speed.

#include <functional>
#include <map>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Norlo/AppCore/Model/FrameCarrier.h"

namespace norlo {

class FramePulse final : public FrameCarrier {
public:
    static constexpr int stepsPerSecond = 60;
    static constexpr int frameSteps = 2; // 30 frames a second at most
    static constexpr int intervalMilliseconds = 1000 * frameSteps / stepsPerSecond;

    // The interface thread's pulse, made on first use and kept for the process.
    static FramePulse& shared();
    // A pulse of its own reading `nanoseconds` (a test's clock); none: the steady clock.
    explicit FramePulse(std::function<long long()> nanoseconds = {});
    FramePulse(const FramePulse&) = delete;
    FramePulse& operator=(const FramePulse&) = delete;

    // The whole number of steps (at least one) closest to an interval.
    static int stepsFor(int intervalMilliseconds);

    // Ticks `member` at every step that is a multiple of `steps`, from the next one on, until it leaves;
    // joining again replaces its tick and rate. A member that `follows` (a decorative drawing) keeps, while
    // a slower member that does not follow is joined, to that member's steps instead of its own: it then
    // adds no wake-ups at phases of its own (the wind lines beside the X-ray's moving air tick with the
    // air, 20 times a second, where at 30 they woke the thread at two more phases each tenth of a second).
    // A member with a `view` ticks only when that view's window has answered its last frame.
    void join(const void* member, std::function<void()> tick, int steps = frameSteps, bool follows = false,
              QWidget* view = nullptr);
    void leave(const void* member);
    bool has(const void* member) const { return members_.contains(member); }
    bool isRunning() const { return timer_.isActive(); }
    // Holds the timer while `held`, for tests that step the frames themselves (by beat() or a member's own
    // tick): a pass of its own between the frames they step would draw one they did not count. Members
    // join and leave as ever; letting go schedules the next due step.
    void setHeld(bool held);
    bool isHeld() const { return held_; }
    // Beating while some member is joined.
    bool isBeating() const override { return !members_.empty(); }
    void addRider(const void* rider, std::function<void()> beat,
                  std::function<void()> beatingChanged) override;
    void removeRider(const void* rider) override;
    // One frame: ticks every member joined.
    void beat();
    // Ticks the members due at this step, in one pass (the timer calls it).
    void runDue();
    // Whether `member` is joined and waits for its window's answer to the last frame.
    bool awaitsFrame(const void* member) const;

private:
    struct Member {
        std::function<void()> tick;
        int steps = frameSteps;
        long long next = 0; // the step it is due at
        bool follows = false;
        QPointer<QWidget> view; // paced by this view's window; none: by the timer alone
    };
    // Whether `m` waits for its window to answer the last frame.
    static bool waits(const Member& m);
    // Asks the windows of `views` for their next frames, once a window.
    void askFrames(const std::vector<QPointer<QWidget>>& views);
    // The steps `m` ticks at now: its own, or a slower leader's while it follows one.
    int stepsOf(const Member& m) const;
    long long nanosecondsNow() const;
    // Ticks the members that `due` picks (a tick may make any member leave or join).
    void tickMembers(const std::function<bool(Member&)>& due,
                     std::vector<QPointer<QWidget>>* views = nullptr);
    void schedule();
    // Tells the riders that the pulse started or stopped beating.
    void beatingChanged();
    void beatRiders();
    std::vector<const void*> riderKeys() const;

    struct Rider {
        std::function<void()> beat;
        std::function<void()> beatingChanged;
    };
    std::map<const void*, Member> members_;
    std::map<const void*, Rider> riders_;
    std::function<long long()> nanoseconds_;
    QElapsedTimer clock_;
    QTimer timer_;
    std::vector<QPointer<QObject>> heard_; // the window sights whose answers reschedule this pulse
    bool held_ = false;
};

} // namespace norlo
