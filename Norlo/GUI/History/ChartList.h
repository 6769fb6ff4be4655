#pragma once
// The edits the history screen makes to the stored custom charts: a new draft, saving one chart
// (replacing it in place or appending it) and deleting one.

#include <optional>
#include <vector>

#include "NorloCore/CustomChart.h"

namespace norlo {

struct ChartList {
    // A fresh chart: a new identifier, no name, no keys, average, the lowest palette slot no stored chart
    // uses.
    static CustomChart newDraft(const std::vector<CustomChart>& stored, std::int64_t paletteSize);
    // Whether a chart can be saved: an existing one always, a new one only while fewer than the most
    // charts are stored.
    static bool canSave(const std::vector<CustomChart>& stored, const CustomChart& chart);
    // The list with the chart saved: replaced in place when its id is stored, else appended; none (store
    // nothing) when it is new and the list is full.
    static std::optional<std::vector<CustomChart>> saved(std::vector<CustomChart> stored,
                                                         const CustomChart& chart);
    // The list without any chart of that id.
    static std::vector<CustomChart> deleted(std::vector<CustomChart> stored, const Uuid& id);
    // The preview the editor plots: at most the last 60 per-second values of a draft, in °C.
    static constexpr std::int64_t previewSamples = 60;
};

} // namespace norlo
