#pragma once
// Temperature to colour: cool blue below 40 °C through pale blue, wheat and orange to red at 95 °C.

#include <array>
#include <span>

#include "NorloCore/RGB.h"

namespace norlo {

struct ThermalRamp {
    struct Stop {
        double temp; // °C
        RGB color;
    };

    static constexpr std::array<Stop, 5> stops = {{
        {40, RGB::fromHex(0x2E9BD6)},
        {55, RGB::fromHex(0x7FB8CE)},
        {70, RGB::fromHex(0xE4B363)},
        {85, RGB::fromHex(0xE08A54)},
        {95, RGB::fromHex(0xD9584A)},
    }};

    static RGB color(double at);

    // Linear blend between the two stops around t (stops in rising order). At or below the first stop its
    // colour, at or above the last (and for a temperature that is not a number) the last colour.
    static RGB interpolate(std::span<const Stop> stops, double t);
};

} // namespace norlo
