#pragma once
// Sensor categories in display order, and the rules that sort sensors into them.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

enum class SensorGroup { cpu, gpu, memory, storage, power, battery, airflow, enclosure, other };

std::string_view toString(SensorGroup group);
std::optional<SensorGroup> parseSensorGroup(std::string_view raw);

struct SensorGroups {
    static constexpr std::array<SensorGroup, 9> allCases = {
        SensorGroup::cpu,     SensorGroup::gpu,     SensorGroup::memory,    SensorGroup::storage, SensorGroup::power,
        SensorGroup::battery, SensorGroup::airflow, SensorGroup::enclosure, SensorGroup::other};

    // The group of a sensor from its SMC key, else its canonical name (the name alone for a sensor known only
    // by its name, SensorNaming::isNameOnly).
    static SensorGroup of(std::string_view key, std::string_view name);
    // The localised title.
    static std::string label(SensorGroup group);

    template <typename Item> struct Section {
        SensorGroup group;
        std::vector<Item> readings;
        double hottest;
    };

    // Items bucketed by group, in display order; empty groups left out; order kept within a bucket.
    template <typename Item>
    static std::vector<Section<Item>> group(const std::vector<Item>& items,
                                            const std::function<std::string(const Item&)>& key,
                                            const std::function<std::string(const Item&)>& name,
                                            const std::function<double(const Item&)>& temp) {
        std::array<std::vector<Item>, allCases.size()> buckets;
        for (const auto& item : items) {
            buckets[size_t(of(key(item), name(item)))].push_back(item);
        }
        std::vector<Section<Item>> out;
        for (SensorGroup g : allCases) {
            auto& bucket = buckets[size_t(g)];
            if (bucket.empty()) {
                continue;
            }
            double hottest = temp(bucket.front());
            for (const auto& item : bucket) {
                hottest = std::max(hottest, temp(item));
            }
            out.push_back({g, std::move(bucket), hottest});
        }
        return out;
    }
};

} // namespace norlo
