/*
 * Works out what the sensor list shows and how ticks and folds change, keeping no state of its
 * own: the caller passes in the readings, search text, folded groups, chosen keys and cap flag.
 * For display, sections filters the readings through matches, groups the result and counts the
 * ticks. The ticking and folding functions edit the caller's containers in place, so the sections
 * have to be computed again afterwards to show the change.
 */
#include "Norlo/GUI/History/SensorPickerRules.h"

#include <algorithm>

#include <QString>

#include "Norlo/GUI/Kit/SensorSymbols.h"
#include "NorloCore/CustomChart.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/SensorSearch.h"

namespace norlo {

bool SensorPickerRules::isBlank(const std::string& query) {
    // White space other than line breaks: tabs and every space separator (no-break, em, ideographic …).
    const QString text = QString::fromStdString(query);
    // An empty text is blank too, since all_of holds for an empty range; a lone line feed is not,
    // being a control character rather than a space separator.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

std::vector<SensorReading> SensorPickerRules::matches(const std::vector<SensorReading>& readings,
                                                      const std::string& query) {
    if (isBlank(query)) {
        return readings;
    }
    std::vector<SensorReading> out;
    for (const SensorReading& reading : readings) {
        const SensorGroup group = SensorGroups::of(reading.key, reading.name);
        const std::vector<std::string> candidates = {SensorNaming::display(reading.name), reading.name,
                                                     reading.key, SensorGroups::label(group),
                                                     std::string(toString(group))};
        if (SensorSearch::matches(query, candidates)) {
            out.push_back(reading);
        }
    }
    return out;
}

std::vector<SensorPickerRules::Section>
SensorPickerRules::sections(const std::vector<SensorReading>& readings, const std::string& query,
                            const std::set<SensorGroup>& collapsed, const std::vector<std::string>& keys) {
    const auto grouped = SensorGroups::group<SensorReading>(
        matches(readings, query), [](const SensorReading& r) { return r.key; },
        [](const SensorReading& r) { return r.name; }, [](const SensorReading& r) { return r.temp; });
    // A search overrides the folds without touching the collapsed set, so they return once the
    // query is blank again.
    const bool searching = !isBlank(query);
    std::vector<Section> out;
    for (const auto& g : grouped) {
        Section section{g.group, g.readings, 0, !searching && collapsed.count(g.group) != 0};
        for (const SensorReading& r : g.readings) {
            // Counts only readings the search admits, so a chosen sensor that is filtered out is
            // missing from this number.
            if (std::find(keys.begin(), keys.end(), r.key) != keys.end()) {
                ++section.chosen;
            }
        }
        out.push_back(std::move(section));
    }
    return out;
}

void SensorPickerRules::toggleFold(std::set<SensorGroup>& collapsed, SensorGroup group) {
    // erase returns the number of elements removed; zero means the group was open, so it is folded
    // now.
    if (!collapsed.erase(group)) {
        collapsed.insert(group);
    }
}

void SensorPickerRules::toggle(std::vector<std::string>& keys, bool& capped, const std::string& key) {
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found != keys.end()) {
        keys.erase(found);
        capped = false;
    } else if (keys.size() < CustomChart::maxKeys) {
        keys.push_back(key);
    } else {
        capped = true;
    }
}

void SensorPickerRules::selectAll(std::vector<std::string>& keys, bool& capped,
                                  const std::vector<SensorReading>& readings) {
    for (const SensorReading& r : readings) {
        // Skipping chosen keys before the cap check prevents duplicates and lets a fully ticked
        // section pass at the cap without raising the flag.
        if (std::find(keys.begin(), keys.end(), r.key) != keys.end()) {
            continue;
        }
        if (keys.size() >= CustomChart::maxKeys) {
            // With six keys chosen and three to add, two go in and the third ends here; the keys
            // already added stay.
            capped = true;
            return;
        }
        keys.push_back(r.key);
    }
}

const char* SensorPickerRules::symbol(SensorGroup group) {
    // The literals behind the window's table end in a NUL.
    return sensorGroupSymbol(group).data();
}

} // namespace norlo
