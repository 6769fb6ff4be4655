#pragma once
// One table of case and raw text per enumeration stored as text: both directions read the same table.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace norlo::detail {

template <typename E, std::size_t N> struct RawNames {
    std::array<std::pair<E, std::string_view>, N> entries;

    std::string_view name(E value) const {
        for (const auto& [e, n] : entries) {
            if (e == value) {
                return n;
            }
        }
        return {};
    }
    // Exact, case-sensitive match.
    std::optional<E> parse(std::string_view raw) const {
        for (const auto& [e, n] : entries) {
            if (n == raw) {
                return e;
            }
        }
        return std::nullopt;
    }
    std::vector<E> all() const {
        std::vector<E> out;
        for (const auto& [e, n] : entries) {
            out.push_back(e);
        }
        return out;
    }
};

} // namespace norlo::detail
