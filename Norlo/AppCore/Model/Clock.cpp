/*
 * Reads the standard steady and system clocks as seconds in a double, moving the wall clock's zero
 * from the Unix epoch to 2001.
 */
#include "Norlo/AppCore/Model/Clock.h"

#include <chrono>

namespace norlo {

double SystemClock::uptime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - referenceDateOffset;
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

} // namespace norlo
