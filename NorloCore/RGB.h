#pragma once
// A colour of three channels from 0 to 1, as the rules hand colours to the views.

#include <cstdint>

namespace norlo {

struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    // From 0xRRGGBB; a top byte is ignored.
    static constexpr RGB fromHex(std::uint32_t hex) {
        return {double((hex >> 16) & 0xFF) / 255.0, double((hex >> 8) & 0xFF) / 255.0,
                double(hex & 0xFF) / 255.0};
    }

    bool operator==(const RGB&) const = default;
};

} // namespace norlo
