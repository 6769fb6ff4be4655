#pragma once
// Canonical English sensor and fan names -> what the user sees.

#include <array>
#include <string>
#include <string_view>

#include "NorloCore/Localization.h"

namespace norlo {

struct SensorNaming {
    // Name families whose members carry a trailing number or code; longer families first.
    static constexpr std::array<std::string_view, 15> families = {
        "CPU performance core", "CPU efficiency core", "GPU cluster",    "Battery cell",   "Memory bank",
        "CPU core",             "CPU sensor",          "GPU sensor",     "Memory sensor",  "Storage sensor",
        "Battery sensor",       "Airflow sensor",      "Skin sensor",    "Power sensor",   "Fan"};

    // Names looked up as their own localisable text.
    static constexpr std::array<std::string_view, 25> fixedNames = {Lkey("CPU die"),
                                                                    Lkey("CPU die average"),
                                                                    Lkey("CPU hottest core"),
                                                                    Lkey("CPU proximity"),
                                                                    Lkey("GPU die"),
                                                                    Lkey("GPU proximity"),
                                                                    Lkey("Memory proximity"),
                                                                    Lkey("Memory controller"),
                                                                    Lkey("Battery TS_MAX"),
                                                                    Lkey("Palm rest"),
                                                                    Lkey("Airflow left"),
                                                                    Lkey("Airflow right"),
                                                                    Lkey("SSD controller"),
                                                                    Lkey("SSD NAND"),
                                                                    Lkey("SSD proximity"),
                                                                    Lkey("Wireless proximity"),
                                                                    Lkey("Heatsink left"),
                                                                    Lkey("Heatsink right"),
                                                                    Lkey("Charger"),
                                                                    Lkey("Power supply"),
                                                                    Lkey("Keyboard"),
                                                                    Lkey("Trackpad"),
                                                                    Lkey("Fan"),
                                                                    Lkey("Left fan"),
                                                                    Lkey("Right fan")};

    // The localised display name; a name no rule knows (such as a bare key) comes back unchanged.
    static std::string display(std::string_view name);
    // "Fan" for one fan, "Left fan"/"Right fan" for two, else "Fan N" (index + 1).
    static std::string fanCanonical(int index, int count);
    // Whether a sensor is known by its name alone: the hardware named it in words and gave no SMC key, so its
    // key is that name (longer than any SMC key). Its key then says nothing about its family.
    static bool isNameOnly(std::string_view key, std::string_view name) {
        return key == name && key.size() > 4;
    }
    // "Left"/"Right" for the two-fan names, else display(name).
    static std::string shortFanDisplay(std::string_view name);
};

} // namespace norlo
