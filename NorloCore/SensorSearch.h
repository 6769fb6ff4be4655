#pragma once
// Small pure choices over sensor lists: a short digest of the hottest sensors that are spread apart,
// and matching a typed search text.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norlo {

struct SensorDigest {
    static constexpr std::size_t defaultLimit = 6;
    static constexpr double defaultSpread = 1.5; // degrees C between two shown sensors

    template <typename Item> struct Split {
        std::vector<Item> shown;  // hottest first, an added coolest last
        std::vector<Item> hidden; // the rest, hottest first
    };

    // Up to limit of the hottest items, each at least spread apart from every other shown one; when
    // that leaves fewer than two of at least two items, the coolest is shown as well.
    template <typename Item>
    static Split<Item> core(const std::vector<Item>& items, std::size_t limit, double spread,
                            const std::function<double(const Item&)>& temp) {
        std::vector<Item> sorted = items;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const Item& a, const Item& b) { return temp(a) > temp(b); });
        if (limit >= sorted.size()) {
            return {std::move(sorted), {}};
        }
        std::vector<std::size_t> picked;
        for (std::size_t i = 0; i < sorted.size() && picked.size() < limit; ++i) {
            const double t = temp(sorted[i]);
            if (std::all_of(picked.begin(), picked.end(),
                            [&](std::size_t p) { return std::abs(t - temp(sorted[p])) >= spread; })) {
                picked.push_back(i);
            }
        }
        if (sorted.size() >= 2 && picked.size() < 2 &&
            std::find(picked.begin(), picked.end(), sorted.size() - 1) == picked.end()) {
            picked.push_back(sorted.size() - 1);
        }
        Split<Item> out;
        std::vector<bool> isPicked(sorted.size(), false);
        for (std::size_t p : picked) {
            isPicked[p] = true;
            out.shown.push_back(sorted[p]);
        }
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (!isPicked[i]) {
                out.hidden.push_back(sorted[i]);
            }
        }
        return out;
    }
};

struct SensorSearch {
    // Case and accents folded away, the same in every interface language.
    static std::string fold(std::string_view text);
    // Whether a query (blanks and tabs around it ignored) occurs in one of a sensor's texts. An empty
    // query matches everything; an empty text matches nothing else.
    static bool matches(std::string_view query, const std::vector<std::string>& candidates);
};

} // namespace norlo
