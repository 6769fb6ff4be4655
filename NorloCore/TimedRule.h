#pragma once
// Timed bursts: every so many minutes, run the fans at a speed for so many seconds.

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "NorloCore/Uuid.h"

namespace norlo {

struct TimedRule {
    Uuid id;
    double everyMinutes = 0; // period
    double forSeconds = 0;   // length of each burst
    double rpm = 0;          // speed during a burst

    // A rule with no positive period or length stays in its list but never bursts.
    bool isValid() const;

    // {"id", "everyMinutes", "forSeconds", "rpm"}; absent when a number is not finite.
    std::optional<nlohmann::json> toJson() const;
    // Absent when a key is missing, of the wrong type, or the id is no identifier.
    static std::optional<TimedRule> fromJson(const nlohmann::json& value);

    bool operator==(const TimedRule&) const = default;
};

// The burst timetable of a list of rules. It has no clock: elapsed is the time in seconds since the
// preset that carries the rules was applied.
struct TimedSchedule {
    // Each rule bursts over [k * period, k * period + forSeconds) for k = 0, 1, 2 ...: the highest
    // speed among the rules bursting now, absent when none is (and for a negative elapsed time).
    static std::optional<double> rpm(const std::vector<TimedRule>& rules, double elapsed);
    // Seconds until a burst starts: 0 while one runs, absent without valid rules.
    static std::optional<double> secondsUntilNext(const std::vector<TimedRule>& rules, double elapsed);
    // A burst only ever raises the speed.
    static double combine(double curve, std::optional<double> timed);
};

} // namespace norlo
