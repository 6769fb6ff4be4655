#pragma once
// Moves one element of a user-ordered list by a number of places (keyboard and drag reordering).

#include <algorithm>
#include <cstdint>
#include <vector>

namespace norlo {

struct Reorder {
    // The list with the first element equal to item moved by offset places, stopping at either end;
    // the list unchanged when item is not in it or would not move.
    template <typename T> static std::vector<T> moving(std::vector<T> list, const T& item, std::int64_t by) {
        auto found = std::find(list.begin(), list.end(), item);
        if (found == list.end()) {
            return list;
        }
        const std::int64_t from = found - list.begin();
        const std::int64_t last = std::int64_t(list.size()) - 1;
        // Compared before adding, so that an offset near the integer limits cannot overflow.
        std::int64_t to = by < -from ? 0 : (by > last - from ? last : from + by);
        if (to == from) {
            return list;
        }
        T moved = std::move(list[size_t(from)]);
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, std::move(moved));
        return list;
    }
};

} // namespace norlo
