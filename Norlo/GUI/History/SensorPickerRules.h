#pragma once
// The rules of the custom chart editor's sensor list: which sensors a search admits, their sections by
// group, folding, ticking one sensor and ticking a whole section, with the cap of eight per chart.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "NorloCore/SensorGroup.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct SensorPickerRules {
    struct Section {
        SensorGroup group;
        std::vector<SensorReading> readings; // in list order, only those the search admits
        std::size_t chosen = 0;              // readings whose key is chosen
        bool folded = false;
    };

    // Whether a search text counts as empty: nothing left once blanks (not line breaks) are trimmed.
    static bool isBlank(const std::string& query);
    // The readings a search admits: all for a blank search, else those whose display name, raw name, key,
    // group label or group identifier contains it.
    static std::vector<SensorReading> matches(const std::vector<SensorReading>& readings,
                                              const std::string& query);
    // One section per group with a match, in group order; while searching nothing is folded.
    static std::vector<Section> sections(const std::vector<SensorReading>& readings, const std::string& query,
                                         const std::set<SensorGroup>& collapsed,
                                         const std::vector<std::string>& keys);
    static void toggleFold(std::set<SensorGroup>& collapsed, SensorGroup group);
    // Unticks a chosen key (clearing the cap note), else appends it while fewer than eight are chosen,
    // else adds nothing and raises the cap note.
    static void toggle(std::vector<std::string>& keys, bool& capped, const std::string& key);
    // Appends the section's unchosen keys in order until eight are chosen; meeting the cap raises the note.
    static void selectAll(std::vector<std::string>& keys, bool& capped,
                          const std::vector<SensorReading>& readings);
    // The group's symbol beside its section title.
    static const char* symbol(SensorGroup group);
};

} // namespace norlo
