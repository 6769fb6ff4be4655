#pragma once
// "2 minutes ago": a moment relative to now, in words, in the interface locale.

#include <string>

namespace norlo {

struct RelativeDate {
    // The text for `date` seen from `now` (both in seconds on the same scale), with units spelled out and
    // a moment named in words where the locale has one ("now", "yesterday"), else a count of units.
    static std::string describe(double date, double now);
    // The same in a given ICU locale ("en", "de_DE").
    static std::string describe(double date, double now, const std::string& localeId);
};

} // namespace norlo
