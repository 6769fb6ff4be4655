#pragma once
// Field readers of the remote records that JsonFields does not offer: the wire takes only integer
// tokens as integers ("fan": 1.0 does not decode) and only true and false as Booleans.

#include <limits>
#include <string_view>

#include "NorloCore/JsonFields.h"

namespace norlo::detail {

inline bool jsonBool(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = jsonField(object, key);
    if (!value.is_boolean()) {
        throw JsonFieldError("\"" + std::string(key) + "\" is not true or false");
    }
    return value.get<bool>();
}

inline int jsonIntToken(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = jsonField(object, key);
    if (value.is_number_integer() && !value.is_number_float()) {
        long long number = jsonInteger(object, key);
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    throw JsonFieldError("\"" + std::string(key) + "\" is not an integer");
}

} // namespace norlo::detail
