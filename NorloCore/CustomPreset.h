#pragma once
// User presets: a base preset or an own curve, sensor rules and timed bursts; the rule engine that
// turns rules and readings into a speed.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "NorloCore/FanCurve.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/TimedRule.h"
#include "NorloCore/Uuid.h"

namespace norlo {

enum class RuleOp { above, below };
inline constexpr std::array<RuleOp, 2> allRuleOps = {RuleOp::above, RuleOp::below};
std::string_view toString(RuleOp op);
std::optional<RuleOp> parseRuleOp(std::string_view text);
// "rises above" / "falls below", localised.
std::string label(RuleOp op);

// How a rule attaches to the rule before it: "and" joins its group, "or" opens a new one.
enum class RuleJoin { and_, or_ };
std::string_view toString(RuleJoin join);
std::optional<RuleJoin> parseRuleJoin(std::string_view text);
// "AND" / "OR", localised.
std::string label(RuleJoin join);

// Current temperatures (°C) by canonical sensor name.
using RuleReadings = std::map<std::string, double, std::less<>>;

struct PresetRule {
    std::string sensor; // canonical sensor name
    RuleOp op = RuleOp::above;
    double value = 0; // threshold, °C
    double rpm = 0;   // speed asked for
    RuleJoin join = RuleJoin::and_;

    // Strictly above or below the threshold; a sensor missing from the readings never fires.
    bool holds(const RuleReadings& readings) const;

    std::optional<nlohmann::json> toJson() const;
    static std::optional<PresetRule> fromJson(const nlohmann::json& value);

    bool operator==(const PresetRule&) const = default;
};

// Rules form an OR of AND-groups; the first group whose rules all fire decides.
struct RuleEngine {
    static std::vector<std::vector<PresetRule>> groups(const std::vector<PresetRule>& rules);
    // The highest speed of the first satisfied group; absent when none is satisfied.
    static std::optional<double> target(const std::vector<PresetRule>& rules, const RuleReadings& readings);
};

struct CustomPreset {
    Uuid id;
    std::string name;
    FanPreset base = FanPreset::balanced;
    std::vector<PresetRule> rules;
    std::optional<std::vector<CurvePoint>> curve; // own curve in real RPM; absent: the base preset's
    std::vector<TimedRule> timed;

    // One-line summary for the preset's card, e.g. "2 rules · 1 schedule · base Balanced".
    std::string note() const;

    // Keys equal the field names; "curve" is omitted when absent. Absent when any number is not finite
    // (JSON has no NaN, and a null would make the stored record unreadable).
    std::optional<nlohmann::json> toJson() const;
    // Absent when a required key is missing, a type is wrong or a raw value unknown; extra keys are
    // ignored, a missing or null "curve" is absent and a missing or null "timed" is empty.
    static std::optional<CustomPreset> fromJson(const nlohmann::json& value);

    // A JSON array of presets; absent when any of them cannot be encoded.
    static std::optional<nlohmann::json> encodeList(const std::vector<CustomPreset>& presets);

    // Record-by-record reading of a stored list, so that one bad record costs only itself.
    struct DecodedList {
        std::vector<CustomPreset> presets;   // the records that decoded, in stored order
        std::vector<std::size_t> badIndices; // positions of the records that did not
        bool isList = true;                  // false when the value was no array at all

        // Everything decoded: a list with no bad record.
        bool complete() const { return isList && badIndices.empty(); }
    };
    static DecodedList decodeList(const nlohmann::json& value);
    // The same from text; text that is no JSON gives isList false.
    static DecodedList decodeListText(std::string_view text);
    // All or nothing: absent when the value is no array or any record fails.
    static std::optional<std::vector<CustomPreset>> decodeAll(const nlohmann::json& value);

    bool operator==(const CustomPreset&) const = default;
};

} // namespace norlo
