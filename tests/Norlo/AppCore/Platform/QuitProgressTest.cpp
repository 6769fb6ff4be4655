#include "Norlo/AppCore/Platform/QuitProgress.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace norlo {

namespace {

using Look = QuitProgress::Look;

// A main thread seen look after look: `look(i)` is what the watchdog sees at its i-th look.
struct Quit {
    std::string name;
    int looks;
    std::function<Look(int)> look;
    // The look at which the main thread first counts as stuck; absent when it never does.
    std::optional<int> stuckAt;
};

// A look every eighth of a second (a step that adds up exactly).
constexpr double every = 0.125;

Look at(int i) {
    Look l;
    l.now = 100.0 + i * every;
    return l;
}

std::vector<Quit> quits() {
    return {
        // Blocked in the kernel: no step, no processor time, not waiting for one. 50 quiet looks (6.25 s,
        // past the 5 s) end it.
        {"blocked", 200, [](int i) { return at(i); }, 50},
        // The same with the watchdog looking twice as often: the 5 s decide, at the 80th look.
        {"blocked, quick looks", 400,
         [](int i) {
             Look l = at(0);
             l.now = 100.0 + i * every / 2;
             return l;
         },
         80},
        // The whole process stopped or starved between looks: long gaps, few looks, never a verdict.
        {"paused as a whole", 30,
         [](int i) {
             Look l = at(0);
             l.now = 100.0 + i * 20.0;
             return l;
         },
         std::nullopt},
        // A save that takes minutes on a slow disk is never cut short.
        {"saving slowly", 3000,
         [](int i) {
             Look l = at(i);
             l.saving = true;
             return l;
         },
         std::nullopt},
        // ... and the quiet time counts only from the save's end.
        {"quiet after a save", 300,
         [](int i) {
             Look l = at(i);
             l.saving = i < 100;
             return l;
         },
         99 + 50},
        // A step finished every four seconds, idle in between: slow, not stuck.
        {"slow steps", 1000,
         [](int i) {
             Look l = at(i);
             l.steps = static_cast<std::uint64_t>(i / 32);
             return l;
         },
         std::nullopt},
        // A loaded machine: a little processor time now and then, no step for a long while.
        {"slowed by load", 1000,
         [](int i) {
             Look l = at(i);
             l.cpuSeconds = 0.001 * static_cast<double>(i - i % 30); // a little more every 30 looks
             return l;
         },
         std::nullopt},
        // Ready to run but given no processor at all.
        {"waiting for a processor", 1000,
         [](int i) {
             Look l = at(i);
             l.runnable = true;
             return l;
         },
         std::nullopt},
        // Spinning: a whole processor, and no step ever finishes; 60 processor-seconds end it.
        {"spinning", 1000,
         [](int i) {
             Look l = at(i);
             l.cpuSeconds = i * every;
             l.runnable = true;
             return l;
         },
         480},
        // Busy, but finishing a step every 50 processor-seconds: the spin limit starts again at each.
        {"busy with steps", 3000,
         [](int i) {
             Look l = at(i);
             l.cpuSeconds = i * every;
             l.runnable = true;
             l.steps = static_cast<std::uint64_t>(i / 400);
             return l;
         },
         std::nullopt},
    };
}

TEST(QuitProgress, OnlyAMainThreadThatDoesNothingIsStuck) {
    for (const Quit& quit : quits()) {
        QuitProgress progress;
        std::optional<int> stuckAt;
        for (int i = 0; i < quit.looks && !stuckAt; ++i) {
            if (progress.stuck(quit.look(i))) {
                stuckAt = i;
            }
        }
        EXPECT_EQ(stuckAt, quit.stuckAt) << quit.name;
    }
}

} // namespace

} // namespace norlo
