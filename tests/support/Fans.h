#pragma once
// A fan as the service describes it, for tests that need a few with given names and ranges.

#include <string>

#include "NorloSMC/FanKeyWriting.h"
#include "NorloSMC/FanService.h"

namespace norlo::test {

// Fan `index` with its actual-speed key and an RPM range.
inline FanInfo fan(int index, const std::string& name, double minRPM = 1200, double maxRPM = 6000) {
    return FanInfo{index, name, fanKey(index, "Ac"), minRPM, maxRPM};
}

} // namespace norlo::test
