/*
 * Works out edits to a list of custom charts as plain values, so the caller does the storing. The
 * list is taken by value where it changes, leaving the caller's copy as it was. Charts are matched
 * by id alone, and canSave and saved apply the same limit, so a chart that passes canSave is
 * accepted by saved for the same list.
 */
#include "Norlo/GUI/History/ChartList.h"

#include <algorithm>

namespace norlo {

CustomChart ChartList::newDraft(const std::vector<CustomChart>& stored, std::int64_t paletteSize) {
    std::vector<std::int64_t> taken;
    taken.reserve(stored.size());
    for (const CustomChart& chart : stored) {
        taken.push_back(chart.paletteIndex);
    }
    return CustomChart(Uuid::random(), "", {}, ChartReading::average, nextPaletteIndex(taken, paletteSize));
}

bool ChartList::canSave(const std::vector<CustomChart>& stored, const CustomChart& chart) {
    const bool exists =
        std::any_of(stored.begin(), stored.end(), [&](const CustomChart& c) { return c.id == chart.id; });
    return exists || stored.size() < CustomChart::maxCharts;
}

std::optional<std::vector<CustomChart>> ChartList::saved(std::vector<CustomChart> stored,
                                                         const CustomChart& chart) {
    auto found =
        std::find_if(stored.begin(), stored.end(), [&](const CustomChart& c) { return c.id == chart.id; });
    if (found != stored.end()) {
        *found = chart;
        return stored;
    }
    // Tested only after the search, so a full list still accepts a change to a chart it holds.
    if (stored.size() >= CustomChart::maxCharts) {
        return std::nullopt;
    }
    stored.push_back(chart);
    return stored;
}

std::vector<CustomChart> ChartList::deleted(std::vector<CustomChart> stored, const Uuid& id) {
    std::erase_if(stored, [&](const CustomChart& c) { return c.id == id; });
    return stored;
}

} // namespace norlo
