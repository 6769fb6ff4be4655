/*
 * Turns sensor readings into what a screen can draw: symbol names, temperature colours, sections
 * with their rows, and the vertical range of a sparkline. SensorGroups::group splits the readings,
 * then sections picks the rows of each group from the caller's sets of collapsed and expanded
 * groups. The functions keep nothing between calls; the folding state belongs to the caller.
 */
#include "Norlo/GUI/Window/SensorsScreenRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace norlo {

// The first matching prefix in table order wins. Case counts: "Tp" followed by anything gives
// "cpu", while "TP" matches no entry and falls to the thermometer. The views point at string
// literals, so they stay valid.
std::string_view sensorSymbol(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> table = {{
        {"Tp", "cpu"},
        {"TC", "cpu"},
        {"Tc", "cpu"},
        {"Tg", "cpu.fill"},
        {"TG", "cpu.fill"},
        {"Tm", "memorychip"},
        {"TM", "memorychip"},
        {"TH", "internaldrive"},
        {"TB", "battery.75percent"},
        {"Ta", "wind"},
        {"Tf", "wind"},
        {"Ts", "hand.raised"},
    }};
    for (const auto& [prefix, symbol] : table) {
        if (!prefix.empty() && key.starts_with(prefix)) {
            return symbol;
        }
    }
    return "thermometer.medium";
}

// Both limits are exclusive: 88 itself is wheat and 72 itself is accent. A NaN fails both
// comparisons and gets accent.
ThemeRole SensorsScreenRules::temperatureColor(double celsius) {
    if (celsius > hotAbove) {
        return &Theme::hot;
    }
    if (celsius > warmAbove) {
        return &Theme::wheat;
    }
    return &Theme::accent;
}

std::string_view SensorsScreenRules::groupSymbol(SensorGroup group) {
    switch (group) {
    case SensorGroup::cpu:
        return "cpu";
    case SensorGroup::gpu:
        return "cpu.fill";
    case SensorGroup::memory:
        return "memorychip";
    case SensorGroup::storage:
        return "internaldrive";
    case SensorGroup::power:
        return "bolt";
    case SensorGroup::battery:
        return "battery.75percent";
    case SensorGroup::airflow:
        return "wind";
    case SensorGroup::enclosure:
        return "hand.raised";
    case SensorGroup::other:
        return "thermometer.medium";
    }
    return "thermometer.medium";
}

std::vector<SensorsScreenRules::Section>
SensorsScreenRules::sections(const std::vector<SensorReading>& readings,
                             const std::set<SensorGroup>& collapsed, const std::set<SensorGroup>& expanded) {
    auto grouped = SensorGroups::group<SensorReading>(
        readings, [](const SensorReading& r) { return r.key; }, [](const SensorReading& r) { return r.name; },
        [](const SensorReading& r) { return r.temp; });
    std::vector<Section> out;
    for (auto& g : grouped) {
        Section s;
        s.group = g.group;
        s.hottest = g.hottest;
        s.folded = collapsed.contains(g.group);
        s.showingAll = expanded.contains(g.group);
        std::vector<SensorReading> primary;
        for (const auto& r : g.readings) {
            if (r.isPrimary) {
                primary.push_back(r);
            }
        }
        s.primaryCount = int(primary.size());
        // The default rows are the first primary readings, up to defaultRows; the min keeps the
        // end iterator inside a shorter list.
        std::vector<SensorReading> defaults(
            primary.begin(), primary.begin() + std::ptrdiff_t(std::min(defaultRows, primary.size())));
        // Counted against all readings, not just the primary ones, and whatever the folding state:
        // 12 readings with 8 primary give 5 default rows and 7 hidden, also while all 12 are
        // shown.
        s.hidden = int(g.readings.size() - defaults.size());
        if (!s.folded) {
            const auto& shown = s.showingAll ? g.readings : defaults;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                // The last row has a line under it only when hidden readings call for a more-row
                // below: 3 rows with none hidden are divided after the first and second.
                s.rows.push_back({shown[i], i + 1 < shown.size() || s.hidden > 0});
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

SparklineRange SparklineRange::of(const std::vector<double>& values, std::optional<double> floor,
                                  std::optional<double> ceil) {
    SparklineRange r;
    std::optional<double> mn;
    std::optional<double> mx;
    for (double v : values) {
        // NaN and infinite samples are skipped, as one of them would spoil the minimum or maximum
        // for the whole line.
        if (!std::isfinite(v)) {
            continue;
        }
        mn = mn ? std::min(*mn, v) : v;
        mx = mx ? std::max(*mx, v) : v;
    }
    r.lo = floor ? *floor : mn.value_or(0);
    r.hi = ceil ? *ceil : mx.value_or(1);
    // Keeps hi above lo, so the height can be divided by: samples all at 40 give 40 to 40.001. A
    // ceiling below the floor ends here too, and so does a NaN ceiling, because the comparison is
    // negated.
    if (!(r.hi > r.lo + 0.001)) {
        r.hi = r.lo + 0.001;
    }
    return r;
}

} // namespace norlo
