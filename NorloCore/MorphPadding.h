#pragma once
// Two lists made equally long before an animation moves element k of one to element k of the other.

#include <utility>
#include <vector>

namespace norlo {

// The shorter list, when not empty, repeats its last element up to the other's length; an empty list
// stays empty and equal lengths are returned unchanged.
template <typename T>
std::pair<std::vector<T>, std::vector<T>> morphPadded(std::vector<T> from, std::vector<T> to) {
    if (!from.empty() && from.size() < to.size()) {
        from.resize(to.size(), T(from.back()));
    } else if (!to.empty() && to.size() < from.size()) {
        to.resize(from.size(), T(to.back()));
    }
    return {std::move(from), std::move(to)};
}

} // namespace norlo
