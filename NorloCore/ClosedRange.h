#pragma once
// A closed interval of numbers, both ends allowed.

namespace norlo {

template <typename T> struct ClosedRange {
    T lowerBound;
    T upperBound;

    // False for a NaN value, which lies in no range.
    constexpr bool contains(T value) const { return value >= lowerBound && value <= upperBound; }
    bool operator==(const ClosedRange&) const = default;
};

} // namespace norlo
