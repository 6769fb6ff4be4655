/*
 * Checks the table that turns a sensor key into a symbol name, and the symbols for two sensor
 * groups.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/SensorSymbols.h"

using namespace norlo;

namespace {

TEST(SensorSymbolsTest, SymbolByKeyPrefixIsCaseSensitive) {
    // Case matters: "Tp01" is a cpu key, but "TP01" and "tc0p" get the thermometer. Empty and
    // one-letter keys must get it too, though they are shorter than a prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"Tp01", "cpu"},
        {"TC0P", "cpu"},
        {"Tc1a", "cpu"},
        {"Tg0f", "cpu.fill"},
        {"TG0D", "cpu.fill"},
        {"Tm02", "memorychip"},
        {"TM0P", "memorychip"},
        {"TH0x", "internaldrive"},
        {"TB1T", "battery.75percent"},
        {"Ta0P", "wind"},
        {"Tf04", "wind"},
        {"Ts0S", "hand.raised"},
        {"tc0p", "thermometer.medium"},
        {"TP01", "thermometer.medium"},
        {"", "thermometer.medium"},
        {"T", "thermometer.medium"},
        {"TW0P", "thermometer.medium"},
    };
    for (const auto& [key, symbol] : cases) {
        EXPECT_EQ(sensorSymbol(key), symbol) << key;
    }
    EXPECT_EQ(sensorGroupSymbol(SensorGroup::power), "bolt");
    EXPECT_EQ(sensorGroupSymbol(SensorGroup::other), "thermometer.medium");
}

} // namespace
