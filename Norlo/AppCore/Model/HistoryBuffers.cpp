#include "Norlo/AppCore/Model/HistoryBuffers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace norlo {

namespace {

// Removes up to `count` values from the front, never more than the list holds.
void dropOldest(std::vector<double>& list, std::size_t count) {
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
}

} // namespace

void HistoryBuffers::append(double t, double r, double w, double g, std::optional<double> at) {
    // Grow by doubling, but never past the most a list ever holds (just before a trim): a day of history
    // then costs 4 × 88,801 values and no reallocation happens once the lists are full.
    constexpr std::size_t most = capacity + trimStep + 1;
    for (auto* list : {&temp, &rpm, &watts, &gpu}) {
        if (list->size() == list->capacity()) {
            list->reserve(
                std::max(std::min(std::max<std::size_t>(list->size() * 2, 64), most), list->size() + 1));
        }
    }
    temp.push_back(t);
    rpm.push_back(r);
    watts.push_back(w);
    gpu.push_back(g);
    ++totalSamples;
    lastSampleAt = at;
    if (temp.size() > capacity + trimStep) {
        for (auto* list : {&temp, &rpm, &watts, &gpu}) {
            dropOldest(*list, trimStep);
        }
    }
}

HistoryArchive::Group HistoryBuffers::archived() const {
    std::map<std::string, std::vector<double>> doubles{
        {keys[0], temp}, {keys[1], rpm}, {keys[2], watts}, {keys[3], gpu}};
    return HistoryArchive::Group::fromDoubles(totalSamples, doubles);
}

HistoryBuffers HistoryBuffers::restored(const HistoryArchive::Group& group) {
    HistoryBuffers buffers;
    buffers.totalSamples = std::max<std::int64_t>(group.totalSamples, 0);
    const std::int64_t end = buffers.totalSamples;

    // The longest span any series covers, counted back from the group's newest sample. Series that end
    // before it or start after it only contribute what lies inside; arithmetic stays clear of overflow for
    // any numbers a damaged file may hold.
    std::int64_t length = 0;
    for (const char* key : keys) {
        auto found = group.series.find(key);
        if (found == group.series.end() || found->second.values.empty()) {
            continue;
        }
        const std::int64_t first = found->second.firstAbsolute;
        if (first >= 0 && first < end) {
            length = std::max(length, end - first);
        }
    }
    length = std::min<std::int64_t>(length, static_cast<std::int64_t>(capacity));
    const std::int64_t start = end - length;

    std::vector<double>* lists[] = {&buffers.temp, &buffers.rpm, &buffers.watts, &buffers.gpu};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto& list = *lists[k];
        list.assign(static_cast<std::size_t>(length), std::numeric_limits<double>::quiet_NaN());
        auto found = group.series.find(keys[k]);
        if (found == group.series.end()) {
            continue;
        }
        const auto& series = found->second;
        const std::int64_t first = series.firstAbsolute;
        if (first < 0 || first >= end) {
            continue;
        }
        const auto count = static_cast<std::int64_t>(series.values.size());
        const std::int64_t from = std::max<std::int64_t>(start - first, 0);
        const std::int64_t to = std::min<std::int64_t>(count, end - first);
        for (std::int64_t i = from; i < to; ++i) {
            list[static_cast<std::size_t>(first + i - start)] =
                static_cast<double>(series.values[static_cast<std::size_t>(i)]);
        }
    }
    return buffers;
}

} // namespace norlo
