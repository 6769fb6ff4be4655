#pragma once
// The one way numbers become text. Independent of the C library's locale.

#include <optional>
#include <string>

namespace norlo {

// What formatting needs of a locale: its decimal separator.
struct NumberLocale {
    std::string decimalSeparator = ".";

    // The separator of an ICU locale identifier ("de_DE", "en"); "." when the locale names none.
    static NumberLocale of(const std::string& localeId);
    // The interface locale (Localization::locale()).
    static NumberLocale current();
    static NumberLocale posix() { return {}; }
    bool operator==(const NumberLocale&) const = default;
};

// Fixed decimals as "%.Nf" writes them (exact binary value, ties to even, "-0" kept), with the
// locale's decimal separator and no grouping.
std::string localizedDecimal(double value, int decimals, const NumberLocale& locale);

// Whole RPM, halves away from zero, grouped by "," every three digits whatever the locale.
std::string formatRPM(double rpm);

// Rounds to the nearest multiple of step, halves away from zero.
double roundToStep(double value, double step);

// Locale-independent number parsing for data (whole text must be a number).
std::optional<double> parseDouble(std::string_view text);
std::optional<long long> parseInteger(std::string_view text);

// Shortest text that reads back as the same double (data, not display).
std::string formatDouble(double value);

} // namespace norlo
