/*
 * Turns the temperature keys sampled at start-up into a catalogue, then filters later readings key
 * by key. SensorInventory::build drops entries that accepts refuses, finds runs of foldable keys
 * whose slots follow one another, cuts each run into chunks and marks the last member of each
 * chunk as primary. Live::accept keeps state per key between calls: the last accepted value, a
 * jump waiting for confirmation, a count of implausible values and the retired set. Both stages
 * use isPlausible, so the same temperature limits hold at start-up and afterwards.
 */
#include "NorloCore/SensorInventory.h"

#include <algorithm>
#include <cmath>

namespace norlo {

namespace {

constexpr std::array<std::string_view, 6> durableKeys = {"TCMz", "TC0D", "TC0E", "TC0P", "TG0D", "TG0P"};
constexpr std::array<std::string_view, 3> foldedFamilies = {"Tp", "Te", "Tg"};

// Digits rank before capitals and capitals before small letters: '9' is 9, 'A' is 10, 'Z' is 35,
// 'a' is 36.
std::optional<int> digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 36;
    }
    return std::nullopt;
}

bool isFoldable(std::string_view key) {
    return key.size() == 4 && key[0] == 'T' &&
           std::find(foldedFamilies.begin(), foldedFamilies.end(), key.substr(0, 2)) !=
               foldedFamilies.end() &&
           SensorInventory::slot(key).has_value();
}

// The result divides the run exactly, so build can step through it without a remainder: a run of 6
// gives two chunks of 3, while runs of 4 or 5 stay whole.
std::size_t chunkSize(std::size_t run) {
    if (run < 4) {
        return run;
    }
    return run % 3 == 0 ? 3 : run;
}

} // namespace

bool SensorVetting::isPlausible(double value) {
    // A NaN fails the comparison and so counts as implausible.
    return value >= floor && value <= ceiling;
}

bool SensorVetting::isSetpoint(std::string_view key, const std::vector<double>& samples) {
    if (!(key.starts_with("Tf") || key.starts_with("TV")) || samples.size() < setpointSamples) {
        return false;
    }
    const double first = samples.front();
    // trunc leaves an infinity unchanged, hence the separate finite test. Samples of 40, 40, 40
    // pass on to the equality check; 40.5 is ruled out here.
    if (!std::isfinite(first) || std::trunc(first) != first) {
        return false;
    }
    return std::all_of(samples.begin(), samples.end(), [&](double s) { return s == first; });
}

bool SensorVetting::accepts(std::string_view key, const std::vector<double>& samples) {
    return !samples.empty() && std::all_of(samples.begin(), samples.end(), isPlausible) &&
           !isSetpoint(key, samples);
}

bool SensorVetting::isDurable(std::string_view key) {
    return std::find(durableKeys.begin(), durableKeys.end(), key) != durableKeys.end();
}

std::optional<double> SensorVetting::Live::accept(const std::string& key, double value) {
    if (retired_.contains(key)) {
        return std::nullopt;
    }
    if (!isPlausible(value)) {
        pendingJump_.erase(key);
        // A plausible value erases the count, so only an unbroken run of three retires a key, and
        // nothing takes it out of retired_ again.
        if (++implausibleRuns_[key] >= retirementSamples && !isDurable(key)) {
            retired_.insert(key);
            accepted_.erase(key);
            implausibleRuns_.erase(key);
        }
        return std::nullopt;
    }
    implausibleRuns_.erase(key);
    auto previous = accepted_.find(key);
    if (previous != accepted_.end() && std::abs(value - previous->second) > immediateChange) {
        const double a = previous->second;
        auto held = pendingJump_.find(key);
        // With 50 accepted, a 70 is held and 50 returned; a following 72 lies on the same side of
        // 50 and is accepted, while a 30 replaces the held value and 50 is returned again.
        if (held != pendingJump_.end() && (value - a) * (held->second - a) > 0) {
            pendingJump_.erase(held); // confirmed: the second value jumped the same way
        } else {
            pendingJump_[key] = value;
            return a;
        }
    } else {
        pendingJump_.erase(key);
    }
    accepted_[key] = value;
    return value;
}

std::size_t SensorVetting::Live::liveCount() const {
    // Counted over the vetted keys, so a retired stranger can never make the count wrap.
    return std::size_t(
        std::count_if(keys_.begin(), keys_.end(), [&](const auto& k) { return !retired_.contains(k); }));
}

std::optional<int> SensorInventory::slot(std::string_view key) {
    if (key.size() != 4 || key[0] != 'T') {
        return std::nullopt;
    }
    auto high = digit(key[2]);
    auto low = digit(key[3]);
    if (!high || !low) {
        return std::nullopt;
    }
    // "Tp0z" gives 61 and "Tp10" gives 62, so a run continues across a change of the third
    // character.
    return *high * 62 + *low;
}

std::vector<SensorSpec> SensorInventory::build(const std::vector<Sampled>& entries,
                                               const std::function<std::string(const std::string&)>& name,
                                               std::optional<int> coreCount) {
    std::vector<const Sampled*> kept;
    for (const auto& entry : entries) {
        if (SensorVetting::accepts(entry.key, entry.samples)) {
            kept.push_back(&entry);
        }
    }
    std::vector<SensorSpec> out;
    out.reserve(kept.size());
    int cores = 0; // counts across the whole walk
    std::size_t p = 0;
    while (p < kept.size()) {
        const std::string& key = kept[p]->key;
        // A foldable key always has a slot; asking for both keeps every dereference checked.
        const std::optional<int> baseSlot = isFoldable(key) ? slot(key) : std::nullopt;
        if (!baseSlot) {
            out.push_back({key, name(key), true});
            ++p;
            continue;
        }
        const std::string_view family = std::string_view(key).substr(0, 2);
        const int base = *baseSlot;
        std::size_t run = 1;
        while (p + run < kept.size()) {
            const std::string& next = kept[p + run]->key;
            const std::optional<int> nextSlot = isFoldable(next) ? slot(next) : std::nullopt;
            // A key dropped by vetting leaves a gap in the slots and ends the run. Entries are not
            // sorted here, so keys fold together only if they already arrive in slot order.
            if (!nextSlot || std::string_view(next).substr(0, 2) != family || *nextSlot != base + int(run)) {
                break;
            }
            ++run;
        }
        const std::size_t size = chunkSize(run);
        for (std::size_t start = 0; start < run; start += size) {
            // Chunks of one or two keys are not numbered as cores. Without a coreCount there is no
            // limit; once it is reached, further "Tp" chunks keep the names from name().
            const bool isCore = size > 2 && family == "Tp" && (!coreCount || cores < *coreCount);
            if (isCore) {
                ++cores;
            }
            for (std::size_t i = 0; i < size; ++i) {
                const std::string& member = kept[p + start + i]->key;
                const bool last = i + 1 == size;
                out.push_back(
                    {member, last && isCore ? "CPU core " + std::to_string(cores) : name(member), last});
            }
        }
        p += run;
    }
    return out;
}

} // namespace norlo
