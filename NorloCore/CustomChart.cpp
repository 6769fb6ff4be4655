/*
 * Holds the rules for user-composed charts: which keys they admit, how they are titled, stored and
 * coloured, and how sensor values combine into one. Stored text goes through decodeListText and
 * decodeList to fromJson, which applies the same key limit as the constructor. For values,
 * aggregate copies its input and leaves the arithmetic to reduced, which works in place on a
 * caller's buffer.
 */
#include "NorloCore/CustomChart.h"

#include "NorloCore/JsonFields.h"
#include "NorloCore/Localization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norlo {

std::string_view toString(ChartReading reading) {
    switch (reading) {
    case ChartReading::average:
        return "average";
    case ChartReading::max:
        return "max";
    case ChartReading::min:
        return "min";
    case ChartReading::median:
        return "median";
    }
    return "average";
}

std::optional<ChartReading> parseChartReading(std::string_view raw) {
    for (ChartReading r : ChartReadings::allCases) {
        if (toString(r) == raw) {
            return r;
        }
    }
    return std::nullopt;
}

std::string ChartReadings::label(ChartReading reading) {
    switch (reading) {
    case ChartReading::average:
        return L("Average");
    case ChartReading::max:
        return L("Max");
    case ChartReading::min:
        return L("Min");
    case ChartReading::median:
        return L("Median");
    }
    return L("Average");
}

// Inside the initialisers, keys names the parameter, so the member receives the filtered list.
CustomChart::CustomChart(Uuid id, std::string name, const std::vector<std::string>& keys,
                         ChartReading reading, std::int64_t paletteIndex)
    : id(id), name(std::move(name)), keys(admitted(keys)), reading(reading), paletteIndex(paletteIndex) {}

std::vector<std::string> CustomChart::admitted(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const auto& key : keys) {
        // The limit counts keys already kept, so repeats use up no place: nine keys with one
        // repeat among them still yield all eight distinct ones.
        if (out.size() == maxKeys) {
            break;
        }
        if (std::find(out.begin(), out.end(), key) == out.end()) {
            out.push_back(key);
        }
    }
    return out;
}

std::string CustomChart::title(const std::map<std::string, std::string>& names) const {
    const auto first = name.find_first_not_of(" \t");
    // A name made only of blanks and tabs counts as no name and falls through to the keys.
    if (first != std::string::npos) {
        const auto last = name.find_last_not_of(" \t");
        return name.substr(first, last - first + 1);
    }
    if (keys.size() == 1) {
        auto it = names.find(keys.front());
        return it != names.end() ? it->second : keys.front();
    }
    // With one key handled above, this is absent only for an empty key list, which leads to the
    // last text.
    if (auto text = reduction()) {
        return *text;
    }
    return L("No sensors chosen");
}

std::optional<std::string> CustomChart::reduction() const {
    if (keys.size() < 2) {
        return std::nullopt;
    }
    const std::string count = std::to_string(keys.size());
    switch (reading) {
    case ChartReading::average:
        return L("Average of %@ sensors", {count});
    case ChartReading::max:
        return L("Hottest of %@ sensors", {count});
    case ChartReading::min:
        return L("Coolest of %@ sensors", {count});
    case ChartReading::median:
        return L("Median of %@ sensors", {count});
    }
    return std::nullopt;
}

nlohmann::json CustomChart::toJson() const {
    return nlohmann::json{{"id", id.toString()},
                          {"name", name},
                          {"keys", keys},
                          {"reading", std::string(toString(reading))},
                          {"paletteIndex", paletteIndex}};
}

// Throwing inside the lambda rejects the record, and the caller sees that as an absent chart. Only
// "id" and "keys" are required; the others keep their defaults of an empty name, average and index
// 0.
std::optional<CustomChart> CustomChart::fromJson(const nlohmann::json& object) {
    return jsonDecoded(object, [](const nlohmann::json& value) {
        CustomChart chart;
        auto uuid = Uuid::parse(jsonString(value, "id"));
        if (!uuid) {
            throw JsonFieldError("\"id\" is not an identifier");
        }
        chart.id = *uuid;
        if (jsonHasValue(value, "name")) {
            chart.name = jsonString(value, "name");
        }
        std::vector<std::string> raw;
        for (const auto& key : jsonArray(value, "keys")) {
            if (!key.is_string()) {
                throw JsonFieldError("a key is not a text");
            }
            raw.push_back(key.get<std::string>());
        }
        // Assigning the member bypasses the constructor, so the filter has to be applied here. A
        // stored record with ten distinct keys loads with the first eight.
        chart.keys = admitted(raw);
        if (jsonHasValue(value, "reading")) {
            // Text that names no reading falls back; a value that is not text fails the record.
            chart.reading = parseChartReading(jsonString(value, "reading")).value_or(ChartReading::average);
        }
        if (jsonHasValue(value, "paletteIndex")) {
            // Taken without a range check; nextPaletteIndex folds stored indices into the palette
            // itself.
            chart.paletteIndex = jsonInteger(value, "paletteIndex");
        }
        return chart;
    });
}

nlohmann::json CustomChart::toJsonArray(const std::vector<CustomChart>& charts) {
    // Starting from an explicit array makes an empty list encode as [] rather than null, which
    // decodeList would not accept as an array.
    auto array = nlohmann::json::array();
    for (const auto& chart : charts) {
        array.push_back(chart.toJson());
    }
    return array;
}

// Failures are counted instead of ending the loop, so complete() can tell a caller whether writing
// the list back would drop records. An empty array is complete; a value of another type is not.
CustomChart::ListDecoding CustomChart::decodeList(const nlohmann::json& array) {
    ListDecoding out;
    if (!array.is_array()) {
        return out;
    }
    out.isArray = true;
    for (const auto& record : array) {
        if (auto chart = fromJson(record)) {
            out.charts.push_back(std::move(*chart));
        } else {
            ++out.failed;
        }
    }
    return out;
}

CustomChart::ListDecoding CustomChart::decodeListText(std::string_view text) {
    auto value = parseJsonText(text);
    return value ? decodeList(*value) : ListDecoding{};
}

std::vector<CustomChart> clampedCharts(const std::vector<CustomChart>& charts) {
    const auto n = std::min(charts.size(), CustomChart::maxCharts);
    return {charts.begin(), charts.begin() + std::ptrdiff_t(n)};
}

std::set<std::string> trackedKeys(const std::vector<CustomChart>& charts) {
    std::set<std::string> keys;
    for (const auto& chart : charts) {
        keys.insert(chart.keys.begin(), chart.keys.end());
    }
    return keys;
}

namespace {

// Mathematical modulo: the result lies in 0..count-1 for any sign of value.
std::int64_t slotOf(std::int64_t value, std::int64_t count) {
    // The remainder takes the sign of value: -1 % 6 is -1, which becomes slot 5.
    std::int64_t r = value % count;
    return r < 0 ? r + count : r;
}

} // namespace

std::int64_t nextPaletteIndex(const std::vector<std::int64_t>& taken, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    // Indices are folded before comparison, so with six slots a stored 7 occupies slot 1. Taken
    // slots 0, 1 and 3 give 2; if all six are taken and the last chart has 5, the result wraps to
    // 0.
    std::set<std::int64_t> used;
    for (auto t : taken) {
        used.insert(slotOf(t, count));
    }
    for (std::int64_t slot = 0; slot < count; ++slot) {
        if (!used.contains(slot)) {
            return slot;
        }
    }
    // Every slot is taken (so taken is not empty). The last slot + 1 can overflow only for
    // INT64_MAX; reduce before adding.
    return slotOf(slotOf(taken.back(), count) + 1, count);
}

// Moves the finite values to the front of the buffer, then reduces just those. The write position
// never passes the read position, so no value is lost before it is examined.
double reduced(std::span<double> scratch, std::size_t count, ChartReading reading) {
    count = std::min(count, scratch.size());
    std::size_t finite = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isfinite(scratch[i])) {
            scratch[finite++] = scratch[i];
        }
    }
    // Leaving early keeps the average from dividing by zero and the max and min from dereferencing
    // the end of an empty range.
    if (finite == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    auto values = scratch.first(finite);
    switch (reading) {
    case ChartReading::average: {
        double sum = 0;
        for (double v : values) {
            sum += v;
        }
        return sum / double(finite);
    }
    case ChartReading::max:
        return *std::max_element(values.begin(), values.end());
    case ChartReading::min:
        return *std::min_element(values.begin(), values.end());
    case ChartReading::median: {
        // Sorting changes the caller's buffer. For 40, NaN, 60, 50, 70 four values remain, and the
        // median is (50 + 60) * 0.5 = 55.
        std::sort(values.begin(), values.end());
        if (finite % 2 == 1) {
            return values[finite / 2];
        }
        return (values[finite / 2 - 1] + values[finite / 2]) * 0.5;
    }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double aggregate(const std::vector<double>& values, ChartReading reading) {
    // reduced overwrites and may sort its input, so it is given a copy and the caller's values
    // stay as they were.
    std::vector<double> scratch = values;
    return reduced(scratch, scratch.size(), reading);
}

} // namespace norlo
