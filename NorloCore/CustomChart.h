#pragma once
// User-composed history charts: which sensors, how their values combine, and their stored JSON form.

#include "NorloCore/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace norlo {

// How a chart combines its sensors' values at one instant.
enum class ChartReading { average, max, min, median };

std::string_view toString(ChartReading reading);
std::optional<ChartReading> parseChartReading(std::string_view raw);

struct ChartReadings {
    static constexpr std::array<ChartReading, 4> allCases = {ChartReading::average, ChartReading::max,
                                                             ChartReading::min, ChartReading::median};
    // The localised label ("Average", "Max", "Min", "Median").
    static std::string label(ChartReading reading);
};

struct CustomChart {
    static constexpr std::size_t maxCharts = 6;
    static constexpr std::size_t maxKeys = 8;

    Uuid id;
    std::string name;
    std::vector<std::string> keys; // SMC keys in the user's order
    ChartReading reading = ChartReading::average;
    std::int64_t paletteIndex = 0;

    CustomChart() = default;
    // Keys pass through admitted(); assigning keys later stores them as given.
    CustomChart(Uuid id, std::string name, const std::vector<std::string>& keys, ChartReading reading,
                std::int64_t paletteIndex);

    // Repeats dropped (first occurrence kept), then at most maxKeys.
    static std::vector<std::string> admitted(const std::vector<std::string>& keys);

    // The chart's heading: its trimmed name, else the one key's display name (or the key), else the
    // reduction text, else "No sensors chosen".
    std::string title(const std::map<std::string, std::string>& names) const;
    // "Average of N sensors" and its siblings; absent for fewer than two keys.
    std::optional<std::string> reduction() const;

    // --- JSON (one object per chart; the settings keep an array) ---
    // All five fields, "id" in upper case. Never throws.
    nlohmann::json toJson() const;
    // Absent when "id" or "keys" is missing or malformed or any present value has the wrong type.
    // Never throws.
    static std::optional<CustomChart> fromJson(const nlohmann::json& object);

    // The array form of a list of charts.
    static nlohmann::json toJsonArray(const std::vector<CustomChart>& charts);

    // Record-by-record reading of a stored list, so that one bad record costs only itself.
    struct ListDecoding {
        std::vector<CustomChart> charts; // the records that decoded, in stored order
        std::size_t failed = 0;          // records that did not decode
        bool isArray = false;            // false when the value (or text) was not a JSON array at all
        // True when everything stored was read: the caller may safely write the list back.
        bool complete() const { return isArray && failed == 0; }
        bool operator==(const ListDecoding&) const = default;
    };
    static ListDecoding decodeList(const nlohmann::json& array);
    // The same from JSON text; text that does not parse is reported as not an array.
    static ListDecoding decodeListText(std::string_view text);

    bool operator==(const CustomChart&) const = default;
};

// The first maxCharts charts, in order.
std::vector<CustomChart> clampedCharts(const std::vector<CustomChart>& charts);

// Every key of every chart: the sensors whose history must be recorded.
std::set<std::string> trackedKeys(const std::vector<CustomChart>& charts);

// The colour slot for a new chart: the smallest free slot in 0..count-1, else the slot after the last
// chart's. Always in 0..count-1 (0 when count <= 0), even for negative stored slots.
std::int64_t nextPaletteIndex(const std::vector<std::int64_t>& taken, std::int64_t count);

// Combines values with a reading, ignoring non-finite ones; NaN when none is finite.
double aggregate(const std::vector<double>& values, ChartReading reading);

// The same over the first count entries of a caller's scratch list, reordered in place (no allocation).
double reduced(std::span<double> scratch, std::size_t count, ChartReading reading);

} // namespace norlo
