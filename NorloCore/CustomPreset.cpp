/*
 * Evaluates fan presets made of sensor rules and converts them to and from JSON.
 * RuleEngine::target splits a rule list into groups, tests them in order against the current
 * readings, and returns the speed of the first group that holds. On loading, the decode helpers
 * throw on a bad field and fromJson turns that into an absent preset, while decodeList keeps the
 * good presets and notes the positions of the bad ones. Encoding is equally strict: a preset is
 * written in full or not at all.
 */
#include "NorloCore/CustomPreset.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"
#include "NorloCore/Localization.h"

namespace norlo {

// These words are the stored form that parseRuleOp reads back, so renaming one makes rules already
// saved fail to decode. The label functions supply the translated display text instead.
std::string_view toString(RuleOp op) {
    return op == RuleOp::above ? "above" : "below";
}

std::optional<RuleOp> parseRuleOp(std::string_view text) {
    if (text == "above") {
        return RuleOp::above;
    }
    if (text == "below") {
        return RuleOp::below;
    }
    return std::nullopt;
}

std::string label(RuleOp op) {
    return L(op == RuleOp::above ? "rises above" : "falls below");
}

std::string_view toString(RuleJoin join) {
    return join == RuleJoin::and_ ? "and" : "or";
}

std::optional<RuleJoin> parseRuleJoin(std::string_view text) {
    if (text == "and") {
        return RuleJoin::and_;
    }
    if (text == "or") {
        return RuleJoin::or_;
    }
    return std::nullopt;
}

std::string label(RuleJoin join) {
    return L(join == RuleJoin::and_ ? "AND" : "OR");
}

// A sensor without a reading fails the rule in both directions, so "below" does not fire on
// missing data. Both comparisons are strict: at a threshold of 70, a reading of exactly 70
// satisfies neither.
bool PresetRule::holds(const RuleReadings& readings) const {
    auto it = readings.find(sensor);
    if (it == readings.end()) {
        return false;
    }
    return op == RuleOp::above ? it->second > value : it->second < value;
}

std::optional<nlohmann::json> PresetRule::toJson() const {
    // JSON has no form for NaN or infinity; the library would write null, which could not be read
    // back as a number.
    if (!std::isfinite(value) || !std::isfinite(rpm)) {
        return std::nullopt;
    }
    return nlohmann::json{{"sensor", sensor},
                          {"op", std::string(toString(op))},
                          {"value", value},
                          {"rpm", rpm},
                          {"join", std::string(toString(join))}};
}

namespace {

// Reads a text field through one of the parse functions, which report unknown text as absent. That
// becomes an exception here, so one unknown word rejects the entire record.
template <class Parse> auto rawValue(const nlohmann::json& object, std::string_view key, Parse parse) {
    auto parsed = parse(jsonString(object, key));
    if (!parsed) {
        throw JsonFieldError("\"" + std::string(key) + "\" holds an unknown value");
    }
    return *parsed;
}

PresetRule decodeRule(const nlohmann::json& value) {
    PresetRule rule;
    rule.sensor = jsonString(value, "sensor");
    rule.op = rawValue(value, "op", parseRuleOp);
    rule.value = jsonNumber(value, "value");
    rule.rpm = jsonNumber(value, "rpm");
    // Checked for the first rule as well, although groups gives the same result whichever join
    // that rule has.
    rule.join = rawValue(value, "join", parseRuleJoin);
    return rule;
}

TimedRule decodeTimed(const nlohmann::json& value) {
    auto rule = TimedRule::fromJson(value);
    // Turns an absent result back into an exception, so a bad schedule fails its preset instead of
    // silently disappearing from it.
    if (!rule) {
        throw JsonFieldError("a timed rule does not decode");
    }
    return *rule;
}

CustomPreset decodePreset(const nlohmann::json& value) {
    CustomPreset preset;
    auto id = Uuid::parse(jsonString(value, "id"));
    if (!id) {
        throw JsonFieldError("\"id\" is no identifier");
    }
    preset.id = *id;
    preset.name = jsonString(value, "name");
    preset.base = rawValue(value, "base", parseFanPreset);
    for (const auto& item : jsonArray(value, "rules")) {
        preset.rules.push_back(decodeRule(item));
    }
    if (jsonHasValue(value, "curve")) {
        preset.curve = curvePointsFromJson(jsonField(value, "curve"));
    }
    // "timed" and "curve" may be absent, leaving no schedules and no own curve; "rules" is read
    // unconditionally.
    if (jsonHasValue(value, "timed")) {
        for (const auto& item : jsonArray(value, "timed")) {
            preset.timed.push_back(decodeTimed(item));
        }
    }
    return preset;
}

template <class Record, class Decode>
std::optional<Record> decodeSafely(const nlohmann::json& value, Decode decode) {
    try {
        return decode(value);
    } catch (const JsonFieldError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<PresetRule> PresetRule::fromJson(const nlohmann::json& value) {
    return jsonDecoded(value, decodeRule);
}

std::vector<std::vector<PresetRule>> RuleEngine::groups(const std::vector<PresetRule>& rules) {
    std::vector<std::vector<PresetRule>> out;
    for (const auto& rule : rules) {
        // "and" binds tighter than "or": A, and B, or C, and D becomes {A, B} and {C, D}. The
        // first rule opens a group whatever its join says, so no group is ever empty.
        if (out.empty() || rule.join == RuleJoin::or_) {
            out.emplace_back();
        }
        out.back().push_back(rule);
    }
    return out;
}

std::optional<double> RuleEngine::target(const std::vector<PresetRule>& rules, const RuleReadings& readings) {
    if (readings.empty()) {
        return std::nullopt;
    }
    // List order is priority. If the first group holds with speeds 2000 and 3000, the result is
    // 3000, even when a later group that also holds asks for 4500.
    for (const auto& group : groups(rules)) {
        bool satisfied =
            std::all_of(group.begin(), group.end(), [&](const PresetRule& r) { return r.holds(readings); });
        if (satisfied) {
            // Reading the front is valid because groups puts at least one rule in each group.
            double highest = group.front().rpm;
            for (const auto& r : group) {
                highest = std::max(highest, r.rpm);
            }
            return highest;
        }
    }
    return std::nullopt;
}

std::string CustomPreset::note() const {
    std::vector<std::string> parts;
    if (!rules.empty()) {
        parts.push_back(Lcount("%@ rules", static_cast<long long>(rules.size())));
    }
    if (!timed.empty()) {
        parts.push_back(Lcount("%@ schedules", static_cast<long long>(timed.size())));
    }
    // Added in every case, so a preset without rules or schedules still has a note. An own curve
    // is named in place of the base.
    parts.push_back(curve ? L("own curve") : L("base %@", {displayName(base)}));
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) {
            text += " \u00B7 ";
        }
        text += part;
    }
    return text;
}

std::optional<nlohmann::json> CustomPreset::toJson() const {
    auto rulesJson = jsonArrayOf(rules, [](const PresetRule& r) { return r.toJson(); });
    auto timedJson = jsonArrayOf(timed, [](const TimedRule& r) { return r.toJson(); });
    // A part that cannot be encoded stops the save, since writing the preset without it would lose
    // the user's rules or schedules.
    if (!rulesJson || !timedJson) {
        return std::nullopt;
    }
    nlohmann::json object{{"id", id.toString()},
                          {"name", name},
                          {"base", std::string(toString(base))},
                          {"rules", std::move(*rulesJson)},
                          {"timed", std::move(*timedJson)}};
    // The field is left out when there is no curve, and decodePreset reads that as no curve.
    if (curve) {
        auto points = curvePointsToJson(*curve);
        if (!points) {
            return std::nullopt;
        }
        object["curve"] = std::move(*points);
    }
    return object;
}

std::optional<CustomPreset> CustomPreset::fromJson(const nlohmann::json& value) {
    return jsonDecoded(value, decodePreset);
}

std::optional<nlohmann::json> CustomPreset::encodeList(const std::vector<CustomPreset>& presets) {
    return jsonArrayOf(presets, [](const CustomPreset& p) { return p.toJson(); });
}

CustomPreset::DecodedList CustomPreset::decodeList(const nlohmann::json& value) {
    DecodedList out;
    if (!value.is_array()) {
        out.isList = false;
        return out;
    }
    // Walks by index because the position of a bad record is what gets reported; the good ones
    // keep their stored order.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (auto preset = fromJson(value[i])) {
            out.presets.push_back(std::move(*preset));
        } else {
            out.badIndices.push_back(i);
        }
    }
    return out;
}

CustomPreset::DecodedList CustomPreset::decodeListText(std::string_view text) {
    auto value = parseJsonText(text);
    // Text that does not parse is reported just like a value that is not a list.
    if (!value) {
        DecodedList out;
        out.isList = false;
        return out;
    }
    return decodeList(*value);
}

std::optional<std::vector<CustomPreset>> CustomPreset::decodeAll(const nlohmann::json& value) {
    auto decoded = decodeList(value);
    if (!decoded.complete()) {
        return std::nullopt;
    }
    // The explicit move is needed because a member of a local variable is not moved automatically
    // on return.
    return std::move(decoded.presets);
}

} // namespace norlo
