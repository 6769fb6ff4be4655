/*
 * Converts numbers to text and back with std::to_chars and std::from_chars, which ignore the C
 * library's locale. Only localizedDecimal() takes a locale, and it swaps the separator in
 * afterwards; both parsers share parseWhole().
 */
#include "NorloCore/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace norlo {

std::string localizedDecimal(double value, int decimals, const NumberLocale& locale) {
    if (!std::isfinite(value)) {
        if (std::isnan(value)) {
            return std::signbit(value) ? "-nan" : "nan";
        }
        return value < 0 ? "-inf" : "inf";
    }
    decimals = decimals < 0 ? 0 : decimals;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    if (locale.decimalSeparator != ".") {
        // With 0 decimals there is no point in the text and nothing is replaced.
        if (auto dot = text.find('.'); dot != std::string::npos) {
            text.replace(dot, 1, locale.decimalSeparator);
        }
    }
    return text;
}

std::string formatRPM(double rpm) {
    if (!std::isfinite(rpm)) {
        return "\xE2\x80\x94"; // an em dash: nothing sensible to show
    }
    double rounded = std::round(rpm);
    // The largest double has 309 digits before the point, so any whole value fits.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(rounded), std::chars_format::fixed, 0);
    std::string digits(buf, res.ptr);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    // The sign is added apart from the digits so that grouping counts digits only. -0.4 rounds to
    // -0, which is not below zero, and shows as "0".
    if (rounded < 0) {
        out += '-';
    }
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: "12345" has three left at i =
        // 2, giving "12,345".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

double roundToStep(double value, double step) {
    // Written this way round so that a NaN step is caught along with zero and negative ones.
    if (!(step > 0)) {
        return value;
    }
    return std::round(value / step) * step;
}

namespace {

// The whole text as one number: an optional "+", then what from_chars reads, nothing left over.
template <typename T> std::optional<T> parseWhole(std::string_view text) {
    T value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars does not accept a leading "+" itself.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    auto res = std::from_chars(begin, end, value);
    if (res.ec != std::errc() || res.ptr != end || begin == end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> parseDouble(std::string_view text) {
    return parseWhole<double>(text);
}

std::optional<long long> parseInteger(std::string_view text) {
    return parseWhole<long long>(text);
}

std::string formatDouble(double value) {
    // The shortest form of a double takes at most 24 characters.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace norlo
