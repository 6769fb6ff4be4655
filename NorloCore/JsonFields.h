#pragma once
// Strict reading of stored JSON records. nlohmann-json converts loosely (true reads as 1, 1.5 as an
// integer 1) and throws its own exceptions; records read through these helpers fail instead, with one
// exception type that a decoder catches once and turns into "does not decode".

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace norlo {

class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value under a key of an object; throws when the value is not an object or the key is missing.
const nlohmann::json& jsonField(const nlohmann::json& object, std::string_view key);
// Whether an object holds the key with a value other than null (optional fields read null as absent).
bool jsonHasValue(const nlohmann::json& object, std::string_view key);

// A finite number (integer or floating point, never a Boolean).
double jsonNumber(const nlohmann::json& object, std::string_view key);
// A whole number in the 64-bit range; a Boolean, a fraction or a text is refused.
long long jsonInteger(const nlohmann::json& object, std::string_view key);
std::string jsonString(const nlohmann::json& object, std::string_view key);
// An array; throws for any other type.
const nlohmann::json& jsonArray(const nlohmann::json& object, std::string_view key);

// Parses text without throwing; absent when it is not JSON (including numbers out of range).
std::optional<nlohmann::json> parseJsonText(std::string_view text);

// Throws JsonFieldError unless the number can be written as JSON (nlohmann would write NaN and
// infinities as null, which no reader accepts back as a number).
void requireFinite(double value, std::string_view what);

} // namespace norlo
