/*
 * Adds up running time, moved air, heat, fan revolutions and time above the hot limit, and words
 * these totals for display. Each tick integrates the current rates over dt seconds; the display
 * methods then pick a unit by size. Comparison turns plain amounts into everyday equivalents,
 * using ladders of reference amounts for heat and air and a computed distance for the blades.
 */
#include "NorloCore/SessionTotals.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

namespace {

// Shown in place of a number that is not finite.
const char* const noNumber = "\xE2\x80\x94";

// A whole number, halves away from zero, no grouping, no sign on a rounded zero.
std::string whole(double value) {
    if (!std::isfinite(value)) {
        return noNumber;
    }
    double rounded = std::round(value);
    return localizedDecimal(rounded == 0 ? 0.0 : rounded, 0, NumberLocale::posix());
}

// Fixed decimals with "." as the decimal point, as "%.Nf" writes them.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return noNumber;
    }
    return localizedDecimal(value, decimals, NumberLocale::posix());
}

// Once a NaN or an infinity got into a running total, no later finite increment could bring it
// back, so such a step is left out of that total alone.
void addFinite(double& total, double increment) {
    if (std::isfinite(increment)) {
        total += increment;
    }
}

// One reference amount, in the unit of its ladder (joules or cubic metres), with its texts for
// about one and for a count.
struct Rung {
    double amount;
    const char* one;
    const char* many;
};

const std::vector<Rung>& heatLadder() {
    static const std::vector<Rung> ladder = {
        {9041.76, Lkey("1 espresso heated"), Lkey("%@ espressos heated")},
        {43200, Lkey("1 phone charge"), Lkey("%@ phone charges")},
        {83720, Lkey("1 mug of tea boiled"), Lkey("%@ mugs of tea boiled")},
        {120000, Lkey("1 slice of toast"), Lkey("%@ slices of toast")},
        {569296, Lkey("1 kettle boiled"), Lkey("%@ kettles boiled")},
    };
    return ladder;
}

const std::vector<Rung>& airLadder() {
    static const std::vector<Rung> ladder = {
        {0.0072, Lkey("1 basketball of air"), Lkey("%@ basketballs of air")},
        {0.2, Lkey("1 bathtub of air"), Lkey("%@ bathtubs of air")},
        {1.5, Lkey("1 shower cubicle of air"), Lkey("%@ shower cubicles of air")},
        {22, Lkey("1 small bedroom of air"), Lkey("%@ small bedrooms of air")},
        {2800, Lkey("1 hot-air balloon"), Lkey("%@ hot-air balloons")},
    };
    return ladder;
}

std::string compare(double x, const std::vector<Rung>& ladder) {
    // Negated so that a NaN amount also reads as "not much yet".
    if (!(x >= 0.1 * ladder.front().amount)) {
        return L("not much yet");
    }
    const Rung* rung = &ladder.front();
    for (const Rung& r : ladder) {
        // The last match wins, so a ladder must be sorted by rising amount. Below the first rung
        // the count is a fraction, such as 0.5 for half of it.
        if (r.amount * 0.95 <= x) {
            rung = &r;
        }
    }
    double ratio = x / rung->amount;
    const std::string approx = "\xE2\x89\x88 "; // "≈ "
    // 42,000 J is 0.97 of a phone charge, near enough to use the singular text.
    if (std::fabs(ratio - 1) < 0.05) {
        return approx + L(rung->one);
    }
    std::string count = ratio >= 10 ? whole(ratio) : fixed(ratio, 1);
    return approx + L(rung->many, {count});
}

} // namespace

void SessionTotals::tick(double dt, double leftRPM, double rightRPM, double maxRPM, double socW,
                         double cpuTemp) {
    // A bad interval is rejected before any total changes; a dt of zero passes and can still raise
    // the peak.
    if (!std::isfinite(dt) || dt < 0) {
        return;
    }
    seconds += dt;
    // Both fans at maxRPM make the ratio 2, so blowerCFM is the flow of a single fan; dividing by
    // 60 turns minutes into seconds. A maxRPM of zero gives a non-finite step, which addFinite
    // drops while the other totals go on.
    addFinite(airCubicMeters, (leftRPM + rightRPM) / maxRPM * blowerCFM * cubicMetersPerCubicFoot / 60 * dt);
    addFinite(heatJoules, socW * heatShare * dt);
    addFinite(revolutions, (leftRPM + rightRPM) / 60 * dt);
    // Strictly above the limit: a reading equal to hotTemp adds nothing, nor does a NaN.
    if (cpuTemp > hotTemp) {
        hotSeconds += dt;
    }
    if (std::isfinite(cpuTemp) && cpuTemp >= peakTemp) {
        peakTemp = cpuTemp;
    }
}

std::pair<std::string, std::string> SessionTotals::airDisplay() const {
    std::string value = airCubicMeters < 10 ? fixed(airCubicMeters, 2) : formatRPM(airCubicMeters);
    return {value, "m\xC2\xB3"};
}

std::pair<std::string, std::string> SessionTotals::heatDisplay() const {
    if (heatJoules < 1000) {
        return {whole(heatJoules), "J"};
    }
    return {fixed(heatJoules / 1000, 1), "kJ"};
}

std::pair<std::string, std::string> SessionTotals::revsDisplay() const {
    // 1,500 revolutions read "1.5k".
    std::string value = revolutions < 1000 ? whole(revolutions) : fixed(revolutions / 1000, 1) + "k";
    return {value, L("turns")};
}

std::pair<std::string, std::string> SessionTotals::hotDisplay() const {
    if (hotSeconds < 60) {
        return {whole(hotSeconds), L("s")};
    }
    return {fixed(hotSeconds / 60, 1), L("min")};
}

std::string SessionTotals::elapsedDisplay() const {
    // Minutes run from 90 seconds, shown as 2 since 1.5 rounds up, to 90 minutes, shown as 1.5
    // hours.
    if (seconds < 90) {
        return L("%@ s", {whole(seconds)});
    }
    if (seconds < 5400) {
        return L("%@ min", {whole(seconds / 60)});
    }
    return L("%@ h", {fixed(seconds / 3600, 1)});
}

std::string Comparison::heat(double joules) {
    return compare(joules, heatLadder());
}

std::string Comparison::air(double cubicMeters) {
    return compare(cubicMeters, airLadder());
}

std::string Comparison::bladeTravel(double revolutions, double impellerRadius) {
    // Each turn moves a tip by one circumference: 1,000 turns at a radius of 0.03 m give 188 m.
    double metres = revolutions * 2 * std::numbers::pi * impellerRadius;
    // The negated test also catches a NaN distance.
    if (!(metres >= 1)) {
        return L("not much yet");
    }
    if (metres < 1000) {
        return L("blade tips travelled %@ m", {whole(metres)});
    }
    return L("blade tips travelled %@ km", {fixed(metres / 1000, 1)});
}

std::string Comparison::hotShare(double hotSeconds, double totalSeconds, TemperatureUnit unit) {
    // Requiring a positive total keeps the division below defined.
    if (totalSeconds > 0 && hotSeconds > 0) {
        double percent = hotSeconds / totalSeconds * 100;
        // Small shares keep a decimal so they do not round to zero: 5 of 1,000 seconds reads 0.5,
        // while 50 of 1,000 reads 5.
        std::string number = percent < 1 ? fixed(percent, 1) : whole(percent);
        return L("%@%% of this session", {number});
    }
    // Uses the same hotTemp that tick compares with, so the limit shown is the one that was
    // counted.
    return L("never above %@ this session", {formatTemperature(unit, SessionTotals::hotTemp, 0)});
}

} // namespace norlo
