#pragma once
// Temperatures are °C inside the system and converted only when they become text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NorloCore/NumberFormat.h"

namespace norlo {

enum class TemperatureUnit { celsius, fahrenheit };

std::string_view toString(TemperatureUnit unit);
std::optional<TemperatureUnit> parseTemperatureUnit(std::string_view raw);
std::vector<TemperatureUnit> allTemperatureUnits();

// The unit's value of a Celsius reading.
double temperatureValue(TemperatureUnit unit, double celsius);
std::string temperatureSymbol(TemperatureUnit unit);
// "62.5°C": the converted value with fixed decimals and the symbol, no space.
std::string formatTemperature(TemperatureUnit unit, double celsius, int decimals,
                              const NumberLocale& locale = NumberLocale::current());

} // namespace norlo
