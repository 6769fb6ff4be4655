/*
 * Sorts temperature sensors into groups and gives each group its raw name and its label. A sensor
 * is tried against whole-key exceptions, then key prefixes, then words in its name, and the first
 * match decides; with no match it lands in other. The tables hold all the knowledge, so a new
 * sensor family normally means a new table entry, not new code.
 */
#include "NorloCore/SensorGroup.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

// These keys begin with "TC" and would otherwise be taken as cpu by the prefix table, so they are
// looked up first.
constexpr std::array<std::pair<std::string_view, SensorGroup>, 3> exceptions = {{
    {"TCMb", SensorGroup::other}, {"TCHP", SensorGroup::other}, {"TCDX", SensorGroup::other}}};

// Case matters here: "TP" is power but "Tp" is cpu, and "TH" is storage but "Th" is enclosure. All
// prefixes are two letters long and distinct, so at most one fits a key and their order is free.
constexpr std::array<std::pair<std::string_view, SensorGroup>, 20> keyFamilies = {{
    {"TC", SensorGroup::cpu},       {"Tp", SensorGroup::cpu},       {"Tc", SensorGroup::cpu},
    {"Te", SensorGroup::cpu},       {"TG", SensorGroup::gpu},       {"Tg", SensorGroup::gpu},
    {"Tm", SensorGroup::memory},    {"TM", SensorGroup::memory},    {"TH", SensorGroup::storage},
    {"TN", SensorGroup::storage},   {"TB", SensorGroup::battery},   {"Ta", SensorGroup::airflow},
    {"Tf", SensorGroup::airflow},   {"TA", SensorGroup::airflow},   {"Ts", SensorGroup::enclosure},
    {"Th", SensorGroup::enclosure}, {"Tk", SensorGroup::enclosure}, {"TP", SensorGroup::power},
    {"Tv", SensorGroup::power},     {"TZ", SensorGroup::power}}};

// Order matters here, unlike in the prefix table: the hints are searched as substrings and the
// first listed hit wins, so "GPU memory" is gpu because "gpu" comes before "memory". Hints must be
// lower case, since the name is lowered before the search.
constexpr std::array<std::pair<std::string_view, SensorGroup>, 26> nameHints = {{
    {"cpu", SensorGroup::cpu},           {"efficiency core", SensorGroup::cpu}, {"performance core", SensorGroup::cpu},
    {"soc", SensorGroup::cpu},           {"gpu", SensorGroup::gpu},             {"graphics", SensorGroup::gpu},
    {"memory", SensorGroup::memory},     {"dram", SensorGroup::memory},         {"ram", SensorGroup::memory},
    {"ssd", SensorGroup::storage},       {"nand", SensorGroup::storage},        {"flash", SensorGroup::storage},
    {"disk", SensorGroup::storage},      {"battery", SensorGroup::battery},     {"charger", SensorGroup::power},
    {"power", SensorGroup::power},       {"pmu", SensorGroup::power},           {"airflow", SensorGroup::airflow},
    {"heatsink", SensorGroup::airflow},  {"fin", SensorGroup::airflow},         {"exhaust", SensorGroup::airflow},
    {"palm", SensorGroup::enclosure},    {"skin", SensorGroup::enclosure},      {"enclosure", SensorGroup::enclosure},
    {"case", SensorGroup::enclosure},    {"keyboard", SensorGroup::enclosure}}};

// Indexed by the enum's numeric value, as is labels below, so both tables must follow the order of
// the SensorGroup enumerators. parseSensorGroup reads these same texts back, so changing one stops
// its earlier spelling from parsing.
constexpr std::array<std::string_view, 9> rawNames = {"cpu",     "gpu",     "memory",    "storage", "power",
                                                      "battery", "airflow", "enclosure", "other"};
constexpr std::array<std::string_view, 9> labels = {Lkey("CPU"),
                                                    Lkey("GPU"),
                                                    Lkey("Memory"),
                                                    Lkey("Storage"),
                                                    Lkey("Power"),
                                                    Lkey("Battery"),
                                                    Lkey("Airflow & heatsinks"),
                                                    Lkey("Enclosure"),
                                                    Lkey("Other")};

} // namespace

std::string_view toString(SensorGroup group) { return rawNames[size_t(group)]; }

// The position of the match becomes the enum value. The comparison is exact: "cpu" parses, "CPU"
// gives nothing.
std::optional<SensorGroup> parseSensorGroup(std::string_view raw) {
    for (size_t i = 0; i < rawNames.size(); ++i) {
        if (rawNames[i] == raw) {
            return SensorGroup(i);
        }
    }
    return std::nullopt;
}

SensorGroup SensorGroups::of(std::string_view key, std::string_view name) {
    // A sensor known only by its name is grouped by that name ("Tdie" is no key of the "Te" family).
    if (SensorNaming::isNameOnly(key, name)) {
        // An empty key equals no exception and no two-letter prefix, so both key tables are passed
        // over and only the name decides.
        key = {};
    }
    for (const auto& [k, g] : exceptions) {
        if (key == k) {
            return g;
        }
    }
    for (const auto& [prefix, g] : keyFamilies) {
        // A key shorter than the prefix is safe to cut, since substr clamps the length; it then
        // simply does not match.
        if (key.substr(0, prefix.size()) == prefix) {
            return g;
        }
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [hint, g] : nameHints) {
        if (lower.find(hint) != std::string::npos) {
            return g;
        }
    }
    return SensorGroup::other;
}

std::string SensorGroups::label(SensorGroup group) { return L(labels[size_t(group)]); }

} // namespace norlo
