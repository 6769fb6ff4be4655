/*
 * Maps a sensor to the name of its symbol. A sensor known by its key goes through a prefix table,
 * one known only by its name goes through its group, and both paths end in a thermometer when
 * nothing more specific applies. The returned views point at string literals, so they stay valid
 * for the whole run.
 */
#include "Norlo/GUI/Kit/SensorSymbols.h"

#include <array>
#include <utility>

#include "NorloCore/SensorNaming.h"

namespace norlo {

std::string_view sensorSymbol(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> table = {{
        {"Tp", "cpu"},
        {"TC", "cpu"},
        {"Tc", "cpu"},
        {"Tg", "cpu.fill"},
        {"TG", "cpu.fill"},
        {"Tm", "memorychip"},
        {"TM", "memorychip"},
        {"TH", "internaldrive"},
        {"TB", "battery.75percent"},
        {"Ta", "wind"},
        {"Tf", "wind"},
        {"Ts", "hand.raised"},
    }};
    // The prefixes are distinct and equally long, so at most one can match and their order does
    // not affect the result: "TC0P" gives "cpu", while "tc0p" falls through.
    for (const auto& [prefix, symbol] : table) {
        if (!prefix.empty() && key.starts_with(prefix)) {
            return symbol;
        }
    }
    return "thermometer.medium";
}

std::string_view sensorSymbol(std::string_view key, std::string_view name) {
    if (SensorNaming::isNameOnly(key, name)) {
        return sensorGroupSymbol(SensorGroups::of(key, name));
    }
    return sensorSymbol(key);
}

std::string_view sensorGroupSymbol(SensorGroup group) {
    switch (group) {
    case SensorGroup::cpu:
        return "cpu";
    case SensorGroup::gpu:
        return "cpu.fill";
    case SensorGroup::memory:
        return "memorychip";
    case SensorGroup::storage:
        return "internaldrive";
    case SensorGroup::power:
        return "bolt";
    case SensorGroup::battery:
        return "battery.75percent";
    case SensorGroup::airflow:
        return "wind";
    case SensorGroup::enclosure:
        return "hand.raised";
    case SensorGroup::other:
        return "thermometer.medium";
    }
    // Reached only by a value that is none of the enumerators.
    return "thermometer.medium";
}

} // namespace norlo
