/*
 * Merges a saved card order with the cards that exist, and sorts and hit-tests card frames. The
 * list from presentCards can serve as the second argument of arrange, while reading and slot work
 * on frames alone. Each function computes its result from its arguments and keeps no state between
 * calls.
 */
#include "NorloCore/HistoryCardOrder.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace norlo {

std::vector<std::string> HistoryCardOrder::presentCards(const std::vector<CustomChart>& charts) {
    std::vector<std::string> ids(builtInCards.begin(), builtInCards.end());
    for (const auto& chart : charts) {
        ids.push_back(chart.id.toString());
    }
    return ids;
}

std::vector<std::string> HistoryCardOrder::arrange(const std::vector<std::string>& stored,
                                                   const std::vector<std::string>& present) {
    const std::set<std::string> available(present.begin(), present.end());
    std::set<std::string> listed;
    std::vector<std::string> out;
    for (const auto& id : stored) {
        // With stored a, x, a and present a, b this yields only a: x is not present and the second
        // a fails the insert. The next loop then appends b.
        if (available.contains(id) && listed.insert(id).second) {
            out.push_back(id);
        }
    }
    for (const auto& id : present) {
        if (listed.insert(id).second) {
            out.push_back(id);
        }
    }
    return out;
}

std::vector<HistoryCardOrder::Slot> HistoryCardOrder::reading(const std::vector<Slot>& frames) {
    std::vector<Slot> sorted = frames;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Slot& a, const Slot& b) { return a.y < b.y; });
    std::vector<Slot> out;
    out.reserve(sorted.size());
    std::size_t rowStart = 0;
    // Goes one step past the last frame so that the final row is sorted and copied too.
    for (std::size_t i = 0; i <= sorted.size(); ++i) {
        // Compared with the row's first frame, not the previous one, so small offsets cannot add
        // up: y values 0, 0.8 and 1.6 make two rows.
        if (i < sorted.size() && std::abs(sorted[i].y - sorted[rowStart].y) <= 1) {
            continue;
        }
        std::stable_sort(sorted.begin() + std::ptrdiff_t(rowStart), sorted.begin() + std::ptrdiff_t(i),
                         [](const Slot& a, const Slot& b) { return a.x < b.x; });
        out.insert(out.end(), sorted.begin() + std::ptrdiff_t(rowStart), sorted.begin() + std::ptrdiff_t(i));
        rowStart = i;
    }
    return out;
}

std::optional<std::size_t> HistoryCardOrder::slot(double x, double y, const std::vector<Slot>& frames,
                                                  double margin) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Slot& f = frames[i];
        // A 300 by 90 frame with margin 40 is inset by 30, not 40.
        const double inset = std::min(std::min(f.width, f.height) / 3, margin);
        if (x >= f.x + inset && x <= f.x + f.width - inset && y >= f.y + inset &&
            y <= f.y + f.height - inset) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace norlo
