#pragma once
// The order of the history screen's chart cards: the user's saved order merged with the cards that
// exist, frames in reading order, and the card under the pointer while dragging.

#include "NorloCore/CustomChart.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

struct HistoryCardOrder {
    // The built-in cards, always present and listed first, in this order.
    static constexpr std::array<std::string_view, 4> builtInCards = {"cpuTemp", "gpuTemp", "socPower",
                                                                     "fanSpeed"};

    // One card's frame; y grows downwards.
    struct Slot {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Slot&) const = default;
    };

    // The built-in ids, then each chart's id text, in chart order.
    static std::vector<std::string> presentCards(const std::vector<CustomChart>& charts);

    // Stored ids that are present (first occurrence), then the present ids not yet listed.
    static std::vector<std::string> arrange(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& present);

    // Frames sorted into rows (y within 1 of the row's first frame), each row left to right.
    static std::vector<Slot> reading(const std::vector<Slot>& frames);

    // The first frame that contains the point once inset by min(shorter side / 3, margin); bounds
    // inclusive.
    static std::optional<std::size_t> slot(double x, double y, const std::vector<Slot>& frames,
                                           double margin);
};

} // namespace norlo
