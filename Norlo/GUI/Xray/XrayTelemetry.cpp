/*
 * Estimates power linearly from chip temperature and guards the per-seat table reads.
 */
#include "Norlo/GUI/Xray/XrayTelemetry.h"

namespace norlo {

// 62 gives 18 and 72 gives 22.2; nothing clamps the result, so it turns negative below about 19.1.
double XrayTelemetry::estimatedWatts(double soc) {
    return 18 + 0.42 * (soc - 62);
}

double XrayTelemetry::rpm(int seat) const {
    return seat >= 0 && static_cast<std::size_t>(seat) < seatRPM.size()
               ? seatRPM[static_cast<std::size_t>(seat)]
               : 0;
}

std::string XrayTelemetry::label(int seat) const {
    return seat >= 0 && static_cast<std::size_t>(seat) < seatLabel.size()
               ? seatLabel[static_cast<std::size_t>(seat)]
               : std::string();
}

} // namespace norlo
