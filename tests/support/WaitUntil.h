#pragma once
// Waits for something another thread does, with a generous bound so that a fault fails the test instead of
// hanging it. Not a timing check: the bound is far beyond any expected delay.

#include <chrono>
#include <thread>

namespace norlo::test {

template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds bound = std::chrono::seconds(20),
               std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace norlo::test
