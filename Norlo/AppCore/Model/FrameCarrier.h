#pragma once
// A frame beat of the interface that the model's display frame can ride. While the interface animates, it
// wakes the main thread for its own frames anyway; the display frame, due ten times a second, is then
// served in the first of those passes at or after its due time instead of waking the thread on a timer of
// its own between them. The interface supplies it (its frame pulse); the headless core knows only this.

#include <functional>

namespace norlo {

class FrameCarrier {
public:
    virtual ~FrameCarrier() = default;
    // Whether the beat runs now: `beat` calls come only while it does.
    virtual bool isBeating() const = 0;
    // Calls `beat` after each pass of the beat and `beatingChanged` when it starts or stops, until
    // removeRider(rider). Adding a rider again replaces its calls.
    virtual void addRider(const void* rider, std::function<void()> beat,
                          std::function<void()> beatingChanged) = 0;
    virtual void removeRider(const void* rider) = 0;
};

} // namespace norlo
