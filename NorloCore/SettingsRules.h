#pragma once
// The menu-bar value that replaced the two older Boolean preferences, and its migration.

#include <optional>
#include <string_view>
#include <vector>

namespace norlo {

struct SettingsRules {
    enum class MenuValue { temp, fan, none };

    static MenuValue migrateMenuValue(bool showTemperature, bool showFanSpeed);
};

std::string_view toString(SettingsRules::MenuValue value);
std::optional<SettingsRules::MenuValue> parseMenuValue(std::string_view raw);
std::vector<SettingsRules::MenuValue> allMenuValues();

} // namespace norlo
