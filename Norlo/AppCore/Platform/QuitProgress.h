#pragma once
// Whether a quit that is under way has stopped moving. A loaded machine only slows a quit down; what ends
// the process is a main thread that does nothing at all: no step of the quit finished, it used no
// processor time and it was not even waiting for a processor, look after look. A save being written is
// never cut short, however long the disk takes.

#include <cstdint>
#include <optional>

namespace norlo {

class QuitProgress {
public:
    // What the watchdog saw of the main thread at one look.
    struct Look {
        double now = 0;          // the watchdog's monotonic clock, seconds
        std::uint64_t steps = 0; // steps of the quit finished so far
        double cpuSeconds = 0;   // processor time the main thread has used
        bool runnable = false;   // running, or ready and waiting for a processor
        bool saving = false;     // a save is being written
    };

    // Looks in a row, and seconds by the watchdog's clock, without any sign of life before the main thread
    // counts as stuck. Both must pass: a process stopped as a whole (or starved with its watchdog) takes
    // no looks meanwhile, and one look after a long pause is not a verdict.
    static constexpr int stuckLooks = 50;
    static constexpr double stuckSeconds = 5.0;
    // Processor time the main thread may spend without finishing a step: a thread spinning in a loop
    // makes no progress either. Processor time, so that a loaded machine does not count against it.
    static constexpr double spinningCpuSeconds = 60.0;

    // Takes one look; true once the main thread counts as stuck.
    bool stuck(const Look& look);

private:
    void lifeAt(const Look& look);

    std::optional<Look> last_;
    int quietLooks_ = 0;
    double quietSince_ = 0;
    double cpuAtStep_ = 0;
};

} // namespace norlo
