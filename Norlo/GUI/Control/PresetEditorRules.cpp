/*
 * Computes the values behind a preset editor without touching any widget. A speed range becomes a
 * grid, the grid bounds the starting curve, and when the user is done the drawn curve is folded
 * back into the draft. In between, the step functions turn one press into the next value and the
 * text functions format it for display. Nothing is kept between calls: inputs come in as arguments
 * and results go back by value, so the caller has to store what it gets.
 */
#include "Norlo/GUI/Control/PresetEditorRules.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

FanGrid PresetEditorRules::grid(RpmRange range) {
    return FanGrid{gridTempMin, gridTempMax, range.upper, range.lower};
}

std::vector<CurvePoint> PresetEditorRules::curveFrom(FanPreset preset, const FanGrid& grid) {
    std::vector<CurvePoint> points = presetPoints(preset);
    for (auto& point : points) {
        // Raised first and lowered last, so the maximum wins if the two bounds ever cross. With
        // bounds 1,200 and 5,000, a point at 900 becomes 1,200 and one at 6,000 becomes 5,000.
        point.rpm = std::min(std::max(point.rpm, grid.hardwareMin), grid.rpmMax);
    }
    return points;
}

FanCurve PresetEditorRules::initialDrawn(const CustomPreset& draft, RpmRange range) {
    const FanGrid g = grid(range);
    // The draft's own points are passed on unclamped, even when they lie outside the range; only
    // the fallback goes through curveFrom.
    return FanCurve(draft.curve ? *draft.curve : curveFrom(FanPreset::balanced, g), g);
}

std::string PresetEditorRules::title(bool isNew, const CustomPreset& draft) {
    return isNew && draft.rules.empty() ? L("New preset") : L("Edit preset");
}

std::string PresetEditorRules::summary(const CustomPreset& draft, bool ownCurve) {
    const std::string base = displayName(draft.base);
    std::string text;
    // The first sentence depends on two choices, rules or none and own curve or base curve. Only
    // the base curve texts have a placeholder for the name.
    if (!draft.rules.empty()) {
        text = ownCurve ? L("AND groups conditions into one rule; OR starts a new alternative. The first "
                            "satisfied group wins, otherwise your own curve applies.")
                        : L("AND groups conditions into one rule; OR starts a new alternative. The first "
                            "satisfied group wins, otherwise the %@ curve applies.",
                            {base});
    } else {
        text = ownCurve ? L("No rules \u2014 this preset follows your own curve.")
                        : L("No rules \u2014 this preset follows the %@ curve.", {base});
    }
    if (draft.timed.empty()) {
        return text;
    }
    // Only the first burst is spelled out, so the order of the list decides which one the user
    // reads about.
    const TimedRule& first = draft.timed.front();
    const std::string minutes = integerText(first.everyMinutes);
    const std::string seconds = integerText(first.forSeconds);
    const std::string speed = formatRPM(first.rpm);
    if (draft.timed.size() == 1) {
        text += " " + L("Every %@ min the fans run at %@ for %@s \u2014 a burst never slows the fans below "
                        "what the curve asks.",
                        {minutes, speed, seconds});
    } else {
        // Counts the bursts left after the first: three bursts give "+2 more". The size is at
        // least 2 here, so the subtraction cannot wrap.
        const std::string more = integerText(static_cast<double>(draft.timed.size() - 1));
        text += " " + L("Every %@ min the fans run at %@ for %@s (+%@ more) \u2014 a burst never slows the "
                        "fans below what the curve asks.",
                        {minutes, speed, seconds, more});
    }
    return text;
}

std::string PresetEditorRules::savedName(const std::string& name) {
    // An empty name counts as blank too, because all_of is true for an empty range.
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; });
    return blank ? L("Untitled") : name;
}

CustomPreset PresetEditorRules::saved(CustomPreset draft, bool ownCurve, const FanCurve& drawn) {
    draft.name = savedName(draft.name);
    // Without an own curve the field is cleared, so points the draft still carried are dropped and
    // the preset follows its base.
    draft.curve = ownCurve ? std::optional<std::vector<CurvePoint>>(drawn.points) : std::nullopt;
    return draft;
}

double PresetEditorRules::temperatureStep(double celsius, int direction, TemperatureUnit unit) {
    double next = celsius + direction;
    if (unit == TemperatureUnit::fahrenheit) {
        // One press moves the shown value by one whole degree Fahrenheit.
        const double shown = celsius * 9 / 5 + 32;
        // Rounds in Fahrenheit before converting back, so a press lands on a whole shown degree.
        // From 80°C, shown as 176, one press up gives 177 and stores about 80.56°C.
        next = (std::round(shown + direction) - 32) * 5 / 9;
    }
    // Needed before the clamp: comparisons with NaN are false, so min and max would let it
    // through.
    if (std::isnan(next)) {
        return ruleTempMin;
    }
    return std::min(std::max(next, ruleTempMin), ruleTempMax);
}

double PresetEditorRules::speedStep(double rpm, int direction, RpmRange range) {
    // A value outside the range is not pulled in from the far side. With a lower end of 1,200, a
    // press down from 1,250 gives 1,200.
    return direction < 0 ? std::max(range.lower, rpm - speedStepRpm)
                         : std::min(range.upper, rpm + speedStepRpm);
}

double PresetEditorRules::minutesStepped(double minutes, int direction) {
    return direction < 0 ? std::max(minutes - minutesStep, minutesMin)
                         : std::min(minutes + minutesStep, minutesMax);
}

double PresetEditorRules::secondsStepped(double seconds, int direction) {
    return direction < 0 ? std::max(seconds - secondsStep, secondsMin)
                         : std::min(seconds + secondsStep, secondsMax);
}

PresetRule PresetEditorRules::newRule(const std::vector<SensorReading>& readings) {
    PresetRule rule;
    // The first reading names the sensor, so the caller's order matters; with no readings the
    // fixed name stands in.
    rule.sensor = readings.empty() ? std::string(fallbackSensor) : readings.front().name;
    rule.op = RuleOp::above;
    rule.value = newRuleValue;
    rule.rpm = newRuleRpm;
    rule.join = RuleJoin::and_;
    return rule;
}

TimedRule PresetEditorRules::newBurst(RpmRange range) {
    TimedRule burst;
    burst.id = Uuid::random();
    burst.everyMinutes = newBurstMinutes;
    burst.forSeconds = newBurstSeconds;
    // A fan that cannot reach 4,000 gets its own top speed: an upper end of 3,600 gives a burst at
    // 3,600.
    burst.rpm = range.upper <= newBurstRpm ? range.upper : newBurstRpm;
    return burst;
}

std::string PresetEditorRules::ruleTemperatureText(double celsius, TemperatureUnit unit) {
    return formatTemperature(unit, celsius, 0);
}

std::string PresetEditorRules::ruleSpeedText(double rpm) {
    return L("%@ RPM", {formatRPM(rpm)});
}

std::string PresetEditorRules::minutesText(double minutes) {
    return integerText(minutes) + " min";
}

std::string PresetEditorRules::secondsText(double seconds) {
    return integerText(seconds) + " s";
}

std::string PresetEditorRules::burstSpeedText(double rpm) {
    return formatRPM(rpm);
}

} // namespace norlo
