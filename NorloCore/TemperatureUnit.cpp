/*
 * Converts Celsius readings to the chosen unit and builds their text. formatTemperature converts
 * before it formats, so the decimals apply to the displayed unit.
 */
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

std::string_view toString(TemperatureUnit unit) {
    return unit == TemperatureUnit::celsius ? "celsius" : "fahrenheit";
}

std::optional<TemperatureUnit> parseTemperatureUnit(std::string_view raw) {
    // The match is exact, so other capitals or surrounding blanks give no unit.
    if (raw == "celsius") {
        return TemperatureUnit::celsius;
    }
    if (raw == "fahrenheit") {
        return TemperatureUnit::fahrenheit;
    }
    return std::nullopt;
}

std::vector<TemperatureUnit> allTemperatureUnits() { return {TemperatureUnit::celsius, TemperatureUnit::fahrenheit}; }

double temperatureValue(TemperatureUnit unit, double celsius) {
    if (unit == TemperatureUnit::fahrenheit) {
        return celsius * 9 / 5 + 32;
    }
    return celsius;
}

std::string temperatureSymbol(TemperatureUnit unit) {
    // The literals are split because C and F are hexadecimal digits and would otherwise be read as
    // part of the escape.
    return unit == TemperatureUnit::celsius ? "\xC2\xB0" "C" : "\xC2\xB0" "F";
}

std::string formatTemperature(TemperatureUnit unit, double celsius, int decimals, const NumberLocale& locale) {
    return localizedDecimal(temperatureValue(unit, celsius), decimals, locale) + temperatureSymbol(unit);
}

} // namespace norlo
