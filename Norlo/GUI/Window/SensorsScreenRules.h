#pragma once
// The sensors screen's sections and rows, the symbol of a sensor key, and the temperature colours.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Norlo/GUI/Window/StatsRailRules.h"
#include "NorloCore/SensorGroup.h"
#include "NorloSMC/FanService.h"

namespace norlo {

// The symbol name of an SMC temperature key, by its leading characters (case-sensitive).
std::string_view sensorSymbol(std::string_view key);

struct SensorsScreenRules {
    static constexpr std::size_t defaultRows = 5;
    static constexpr double hotAbove = 88;
    static constexpr double warmAbove = 72;

    // hot above 88, wheat above 72, else accent (°C whatever the unit shown).
    static ThemeRole temperatureColor(double celsius);
    static std::string_view groupSymbol(SensorGroup group);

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

// The vertical range a sparkline maps: the given bounds, else the samples' own, never empty.
struct SparklineRange {
    double lo = 0;
    double hi = 1;
    static SparklineRange of(const std::vector<double>& values, std::optional<double> floor,
                             std::optional<double> ceil);
    bool operator==(const SparklineRange&) const = default;
};

} // namespace norlo
