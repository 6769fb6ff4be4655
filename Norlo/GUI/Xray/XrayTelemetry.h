#pragma once
// The live values a chassis renderer draws one frame with.

#include <string>
#include <vector>

#include "Norlo/GUI/Xray/XrayInk.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

class XrayGlowCache;

struct XrayTelemetry {
    double soc = 0;                     // °C, the displayed chip temperature
    double watts = 0;                   // W, estimated from soc
    std::vector<double> seatRPM;        // one per seat; 0 for a seat without a reported fan
    std::vector<std::string> seatLabel; // one display name per seat
    double maxRPM = 0;
    TemperatureUnit unit = TemperatureUnit::celsius;
    const XrayInk* ink = &XrayInk::dark();
    // The drawing view's blurred glow shapes, tinted for each temperature; none: glows are drawn straight.
    XrayGlowCache* glows = nullptr;

    // 18 + 0.42 × (soc − 62).
    static double estimatedWatts(double soc);

    // Bounds-checked reads: 0 and the empty text for a seat the tables do not cover.
    double rpm(int seat) const;
    std::string label(int seat) const;
    const XrayInk& palette() const { return ink != nullptr ? *ink : XrayInk::dark(); }
};

} // namespace norlo
