/*
 * Reads typed values out of JSON objects and refuses whatever does not match exactly. The number,
 * integer, string and array readers all fetch through jsonField, then test the type before
 * converting, and report failure by throwing JsonFieldError with the key in the message.
 * jsonHasValue and parseJsonText answer without throwing that error, so a caller can test for an
 * optional field or turn text into a value first.
 */
#include "NorloCore/JsonFields.h"

#include <cmath>
#include <limits>

namespace norlo {

namespace {

[[noreturn]] void fail(std::string_view key, std::string_view problem) {
    throw JsonFieldError("\"" + std::string(key) + "\" " + std::string(problem));
}

} // namespace

// The returned reference points into the given object, so it is valid only while that object lives
// and is not changed.
const nlohmann::json& jsonField(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        throw JsonFieldError("a record is not a JSON object");
    }
    auto it = object.find(key);
    if (it == object.end()) {
        fail(key, "is missing");
    }
    return *it;
}

bool jsonHasValue(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return false;
    }
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

double jsonNumber(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonField(object, key);
    if (!value.is_number()) {
        fail(key, "is not a number");
    }
    double number = value.get<double>();
    if (!std::isfinite(number)) {
        fail(key, "is not a finite number");
    }
    return number;
}

long long jsonInteger(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonField(object, key);
    // nlohmann counts unsigned values as integers too, and parses 5 as unsigned but -5 as signed.
    // Unsigned values are therefore left to the next branch, which checks the upper limit:
    // 9223372036854775808 is refused there instead of wrapping to a negative number.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<long long>();
    }
    if (value.is_number_unsigned()) {
        auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            fail(key, "is out of range");
        }
        return static_cast<long long>(u);
    }
    if (value.is_number_float()) {
        // A whole number written with a fraction part ("2.0") is still a whole number.
        double d = value.get<double>();
        // The lower bound, -2^63, is itself a valid result, but 2^63 is one too large, so the
        // upper comparison is strict. The range test must precede the cast, which is undefined for
        // values that do not fit.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0) {
            return static_cast<long long>(d);
        }
        fail(key, "is not a whole number");
    }
    fail(key, "is not a whole number");
}

std::string jsonString(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonField(object, key);
    if (!value.is_string()) {
        fail(key, "is not a text");
    }
    return value.get<std::string>();
}

const nlohmann::json& jsonArray(const nlohmann::json& object, std::string_view key) {
    const auto& value = jsonField(object, key);
    if (!value.is_array()) {
        fail(key, "is not a list");
    }
    return value;
}

std::optional<nlohmann::json> parseJsonText(std::string_view text) {
    try {
        // The last argument turns off exceptions for syntax errors; the parser then returns a
        // discarded value, which is tested next.
        auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    } catch (const nlohmann::json::exception&) {
        // Numbers beyond the double range throw even in non-throwing mode.
        return std::nullopt;
    }
}

void requireFinite(double value, std::string_view what) {
    if (!std::isfinite(value)) {
        throw JsonFieldError(std::string(what) + " is not a finite number");
    }
}

} // namespace norlo
