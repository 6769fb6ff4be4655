/*
 * Turns the flat list of sensor readings into the sections the screen draws, and picks a colour
 * for a temperature. Readings are grouped first; each group then becomes a section whose rows
 * depend on whether it is folded or expanded. Nothing is kept between calls.
 */
#include "Norlo/GUI/Sensors/SensorsScreenRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace norlo {

// The limits themselves belong to the cooler band: 88 is still wheat and 72 still accent.
ThemeRole SensorsScreenRules::temperatureColor(double celsius) {
    if (celsius > hotAbove) {
        return &Theme::hot;
    }
    if (celsius > warmAbove) {
        return &Theme::wheat;
    }
    return &Theme::accent;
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
        std::vector<SensorReading> defaults(
            primary.begin(), primary.begin() + std::ptrdiff_t(std::min(defaultRows, primary.size())));
        // Counts primary readings past the limit as well as those that are not primary: 12
        // readings with 7 primary leave 5 default rows and 7 hidden. The count stays the same
        // while all are shown.
        s.hidden = int(g.readings.size() - defaults.size());
        if (!s.folded) {
            const auto& shown = s.showingAll ? g.readings : defaults;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                // The last row gets its line only when a more-row follows.
                s.rows.push_back({shown[i], i + 1 < shown.size() || s.hidden > 0});
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace norlo
