#pragma once
// What the custom-preset editor works out without drawing anything: the curve it starts with, a built-in
// preset's curve on its grid, its title and summary, the preset Save hands out, the steps of the rule and
// burst rows, the entries the add buttons append, and edits by row index that ignore an index no longer in
// the list.

#include <cstddef>
#include <string>
#include <vector>

#include "NorloCore/CustomPreset.h"
#include "NorloCore/FanCurve.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/FanService.h"

namespace norlo {

// The closed range of speeds a preset may ask for.
struct RpmRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const RpmRange&) const = default;
};

struct PresetEditorRules {
    static constexpr double gridTempMin = 30;
    static constexpr double gridTempMax = 100;

    static constexpr double ruleTempMin = 35;
    static constexpr double ruleTempMax = 99;
    static constexpr double speedStepRpm = 100;
    static constexpr double newRuleValue = 80;
    static constexpr double newRuleRpm = 4200;
    static constexpr const char* fallbackSensor = "CPU die average";

    static constexpr double minutesMin = 1;
    static constexpr double minutesMax = 240;
    static constexpr double minutesStep = 1;
    static constexpr double secondsMin = 5;
    static constexpr double secondsMax = 600;
    static constexpr double secondsStep = 5;
    static constexpr double newBurstMinutes = 10;
    static constexpr double newBurstSeconds = 20;
    static constexpr double newBurstRpm = 4000;

    // 30…100 °C, the range's top as the highest speed and its bottom as the hardware minimum.
    static FanGrid grid(RpmRange range);
    // A built-in preset's reference points, each speed clamped into the grid's hardware minimum … maximum
    // (raised first, then lowered); temperatures kept. Clamped, not rescaled.
    static std::vector<CurvePoint> curveFrom(FanPreset preset, const FanGrid& grid);
    // The curve the editor draws on: the draft's own points exactly, else Balanced's clamped.
    static FanCurve initialDrawn(const CustomPreset& draft, RpmRange range);

    // "New preset" only for a new draft without rules, else "Edit preset".
    static std::string title(bool isNew, const CustomPreset& draft);
    // The footer's one or two sentences.
    static std::string summary(const CustomPreset& draft, bool ownCurve);
    // "Untitled" for a name of only spaces and tabs; any other name exactly as typed.
    static std::string savedName(const std::string& name);
    // The preset Save hands out: the draft with its name settled and the drawn curve or none.
    static CustomPreset saved(CustomPreset draft, bool ownCurve, const FanCurve& drawn);

    // One press of a rule's temperature stepper (direction −1 or +1) in the unit shown; °C stored, kept
    // within 35…99.
    static double temperatureStep(double celsius, int direction, TemperatureUnit unit);
    // One press of a speed stepper: 100 RPM, each direction bounded only by its own end of the range.
    static double speedStep(double rpm, int direction, RpmRange range);
    static double minutesStepped(double minutes, int direction);
    static double secondsStepped(double seconds, int direction);

    static PresetRule newRule(const std::vector<SensorReading>& readings);
    static TimedRule newBurst(RpmRange range);

    // The rows' texts: "176°F", "4,200 RPM", "10 min", "20 s", "4,000".
    static std::string ruleTemperatureText(double celsius, TemperatureUnit unit);
    static std::string ruleSpeedText(double rpm);
    static std::string minutesText(double minutes);
    static std::string secondsText(double seconds);
    static std::string burstSpeedText(double rpm);
};

// Runs `edit` on the entry at `index`; false, and nothing touched, when the list no longer holds it (a row
// control can act after its entry was removed, from a chooser still open on it).
template <class T, class Edit> bool editAt(std::vector<T>& list, std::size_t index, Edit&& edit) {
    if (index >= list.size()) {
        return false;
    }
    edit(list[index]);
    return true;
}

// Takes out the entry at `index`, the others keeping their order; false when there is none.
template <class T> bool removeAt(std::vector<T>& list, std::size_t index) {
    if (index >= list.size()) {
        return false;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace norlo
