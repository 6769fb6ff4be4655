/*
 * Reduces the two older Boolean preferences to one menu value and converts that value to and from
 * text; parsing compares against toString for each listed value, so both directions share one
 * spelling.
 */
#include "NorloCore/SettingsRules.h"

namespace norlo {

SettingsRules::MenuValue SettingsRules::migrateMenuValue(bool showTemperature, bool showFanSpeed) {
    // Temperature wins when both preferences are on, because only one value can be kept.
    if (showTemperature) {
        return MenuValue::temp;
    }
    return showFanSpeed ? MenuValue::fan : MenuValue::none;
}

std::string_view toString(SettingsRules::MenuValue value) {
    switch (value) {
    case SettingsRules::MenuValue::temp: return "temp";
    case SettingsRules::MenuValue::fan: return "fan";
    case SettingsRules::MenuValue::none: return "none";
    }
    return "none";
}

std::optional<SettingsRules::MenuValue> parseMenuValue(std::string_view raw) {
    for (auto v : allMenuValues()) {
        if (toString(v) == raw) {
            return v;
        }
    }
    return std::nullopt;
}

std::vector<SettingsRules::MenuValue> allMenuValues() {
    return {SettingsRules::MenuValue::temp, SettingsRules::MenuValue::fan, SettingsRules::MenuValue::none};
}

} // namespace norlo
