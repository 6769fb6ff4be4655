#pragma once
// The sensors screen's sections and rows, and the temperature colours.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/SensorGroup.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct SensorsScreenRules {
    static constexpr std::size_t defaultRows = 5;
    static constexpr double hotAbove = 88;
    static constexpr double warmAbove = 72;

    // hot above 88, wheat above 72, else accent (°C whatever the unit shown).
    static ThemeRole temperatureColor(double celsius);

    struct Row {
        SensorReading reading;
        bool divided = false; // a line follows it
        bool operator==(const Row&) const = default;
    };
    struct Section {
        SensorGroup group = SensorGroup::other;
        double hottest = 0;
        int primaryCount = 0; // the header's count
        bool folded = false;
        bool showingAll = false;
        std::vector<Row> rows; // empty while folded
        int hidden = 0;        // readings the default rows leave out; a more-row when above 0
    };
    static std::vector<Section> sections(const std::vector<SensorReading>& readings,
                                         const std::set<SensorGroup>& collapsed,
                                         const std::set<SensorGroup>& expanded);
};

} // namespace norlo
