/*
 * Stores timed bursts as JSON and answers, for a given elapsed time, which burst speed applies and
 * how long until the next burst. Both questions go through isBursting, so they agree on when a
 * burst runs; combine then merges the burst speed with the curve's.
 */
#include "NorloCore/TimedRule.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"

namespace norlo {

namespace {

double periodOf(const TimedRule& rule) {
    return rule.everyMinutes * 60;
}

bool isBursting(const TimedRule& rule, double elapsed) {
    double period = periodOf(rule);
    // With a period of 600 s and a length of 30 s, elapsed 1210 leaves 10 and bursts, while 1230
    // leaves 30 and does not. A length of at least the period bursts without a pause.
    return period > 0 && rule.forSeconds > 0 && elapsed >= 0 && std::fmod(elapsed, period) < rule.forSeconds;
}

} // namespace

bool TimedRule::isValid() const {
    return periodOf(*this) > 0 && forSeconds > 0;
}

std::optional<nlohmann::json> TimedRule::toJson() const {
    // JSON has no number for NaN or infinity, so such a rule is refused whole.
    if (!std::isfinite(everyMinutes) || !std::isfinite(forSeconds) || !std::isfinite(rpm)) {
        return std::nullopt;
    }
    return nlohmann::json{
        {"id", id.toString()}, {"everyMinutes", everyMinutes}, {"forSeconds", forSeconds}, {"rpm", rpm}};
}

std::optional<TimedRule> TimedRule::fromJson(const nlohmann::json& value) {
    return jsonDecoded(value, [](const nlohmann::json& v) -> TimedRule {
        auto id = Uuid::parse(jsonString(v, "id"));
        if (!id) {
            throw JsonFieldError("\"id\" is no identifier");
        }
        return TimedRule{*id, jsonNumber(v, "everyMinutes"), jsonNumber(v, "forSeconds"),
                         jsonNumber(v, "rpm")};
    });
}

std::optional<double> TimedSchedule::rpm(const std::vector<TimedRule>& rules, double elapsed) {
    std::optional<double> highest;
    for (const auto& rule : rules) {
        if (isBursting(rule, elapsed) && (!highest || rule.rpm > *highest)) {
            highest = rule.rpm;
        }
    }
    return highest;
}

std::optional<double> TimedSchedule::secondsUntilNext(const std::vector<TimedRule>& rules, double elapsed) {
    std::optional<double> soonest;
    bool anyValid = false;
    for (const auto& rule : rules) {
        if (!rule.isValid()) {
            continue;
        }
        anyValid = true;
        if (isBursting(rule, elapsed)) {
            return 0.0;
        }
        double period = periodOf(rule);
        // Before elapsed 0 every rule's first burst is at 0; the remainder would keep the negative sign
        // and point one period too far.
        double wait = elapsed < 0 ? -elapsed : period - std::fmod(elapsed, period);
        // An elapsed time that is NaN or positive infinity gives a NaN wait, which must not become
        // soonest.
        if (!std::isnan(wait) && (!soonest || wait < *soonest)) {
            soonest = wait;
        }
    }
    if (!anyValid) {
        return std::nullopt;
    }
    return soonest;
}

double TimedSchedule::combine(double curve, std::optional<double> timed) {
    // NaN is tested separately because it compares false with everything and would otherwise be
    // returned as the speed.
    if (!timed || std::isnan(*timed) || *timed < curve) {
        return curve;
    }
    return *timed;
}

} // namespace norlo
