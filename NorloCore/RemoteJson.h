#pragma once
// Strict JSON field access shared by the remote records: a value of the wrong type never converts.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "NorloCore/RemoteReply.h"

namespace norlo::detail {

// The field's value, or nullptr when the key is missing.
inline const nlohmann::json* field(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Present and not null.
inline const nlohmann::json* presentField(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = field(object, key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

inline std::optional<bool> readBool(const nlohmann::json* value) {
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

inline std::optional<std::string> readString(const nlohmann::json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// Integral and fractional numbers alike.
inline std::optional<double> readNumber(const nlohmann::json* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

// Only an integer token that fits an int: 1.0 and 1e0 are not integers here.
inline std::optional<int> readInt(const nlohmann::json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        auto v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(v);
    }
    if (value->is_number_integer()) {
        auto v = value->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// JSON has no not-a-number or infinity; writing one is an error, never a silent null.
inline nlohmann::json finiteNumber(double value, std::string_view key) {
    if (!std::isfinite(value)) {
        throw RemoteEncodingError("\"" + std::string(key) + "\" is not a finite number");
    }
    return value;
}

} // namespace norlo::detail
