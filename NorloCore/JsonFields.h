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

// Runs a decoder that reads through the helpers above; any failure, theirs or nlohmann's, gives absent.
template <class Decode>
auto jsonDecoded(const nlohmann::json& value, Decode decode) -> std::optional<decltype(decode(value))> {
    try {
        return decode(value);
    } catch (const JsonFieldError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// A JSON array of records encoded one by one (encode returns an optional JSON value); absent as soon
// as one of them cannot be encoded.
template <class Records, class Encode>
std::optional<nlohmann::json> jsonArrayOf(const Records& records, Encode encode) {
    auto array = nlohmann::json::array();
    for (const auto& record : records) {
        std::optional<nlohmann::json> encoded = encode(record);
        if (!encoded) {
            return std::nullopt;
        }
        array.push_back(std::move(*encoded));
    }
    return array;
}

// Parses text without throwing; absent when it is not JSON (including numbers out of range).
std::optional<nlohmann::json> parseJsonText(std::string_view text);

// Throws JsonFieldError unless the number can be written as JSON (nlohmann would write NaN and
// infinities as null, which no reader accepts back as a number).
void requireFinite(double value, std::string_view what);

} // namespace norlo
