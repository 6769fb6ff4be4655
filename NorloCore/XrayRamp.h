#pragma once
// Temperature to colour for the parts of the chassis X-ray drawing.

#include <array>

#include "NorloCore/ThermalRamp.h"

namespace norlo {

struct XrayRamp {
    static constexpr std::array<ThermalRamp::Stop, 5> stops = {{
        {28, RGB::fromHex(0x4FA8DE)},  // 79 168 222
        {55, RGB::fromHex(0x8CC8E2)},  // 140 200 226
        {72, RGB::fromHex(0xE4B363)},  // 228 179 99
        {88, RGB::fromHex(0xE0664B)},  // 224 102 75
        {100, RGB::fromHex(0xD84030)}, // 216 64 48
    }};

    // The first colour at or below 28 °C, the last at or above 100 °C and for a temperature that is not a
    // number.
    static RGB color(double at) { return ThermalRamp::interpolate(stops, at); }
};

} // namespace norlo
