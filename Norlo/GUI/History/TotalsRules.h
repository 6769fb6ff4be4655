#pragma once
// The four columns of the session totals card and the hover that swaps a column's note for its
// everyday comparison.

#include <array>
#include <optional>
#include <string>

#include "NorloCore/NumberFormat.h"
#include "NorloCore/SessionTotals.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

struct TotalsRules {
    static constexpr double impellerRadius = 0.04; // metres

    struct Entry {
        std::string label;
        std::string value;
        std::string unit;
        std::string note;
        std::string sense;
        bool operator==(const Entry&) const = default;
    };

    static std::array<Entry, 4> entries(const SessionTotals& totals, TemperatureUnit unit,
                                        const NumberLocale& locale);
    // "since Norlo launched · 12 min".
    static std::string subtitle(const SessionTotals& totals);

    // The pointer entered a column.
    static std::optional<int> entered(std::optional<int> /*hovered*/, int column) { return column; }
    // The pointer left a column: cleared only when that column is still the hovered one, so entering the
    // next column before the last one reports leaving keeps the new one.
    static std::optional<int> left(std::optional<int> hovered, int column) {
        return hovered == column ? std::nullopt : hovered;
    }
};

} // namespace norlo
