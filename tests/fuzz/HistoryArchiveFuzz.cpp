// The history file reader on arbitrary bytes: it must refuse or accept without reading out of bounds,
// and whatever it accepts must write back to a file it accepts again, unchanged. Whatever sizes and
// dates the header claims, ageing may cost no more than a day of samples per series in use.
#include "NorloCore/HistoryArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::int64_t dayCapacity = 88200;

std::size_t valuesIn(const norlo::HistoryArchive& archive) {
    std::size_t n = 0;
    for (const auto* group : {&archive.builtIn, &archive.custom}) {
        for (const auto& [key, series] : group->series) {
            n += series.values.size();
        }
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto archive = norlo::HistoryArchive::decode(std::span(data, size));
    if (!archive) {
        return 0;
    }
    const auto bytes = archive->encoded();
    auto again = norlo::HistoryArchive::decode(bytes);
    if (!again || again->encoded() != bytes) {
        std::abort();
    }
    // Ageing with a small capacity: any date, any series lengths. No series grows beyond the capacity,
    // and a series with no real sample left holds nothing.
    // Whether a date moves the archive at all: a damaged savedAt (NaN, or so large that adding a little
    // changes nothing) leaves it as it is.
    auto moves = [&](double now) { return std::isfinite(now) && now != archive->savedAt; };
    const double step = size > 0 ? double(data[size - 1] % 80) : 0;
    if (auto aged = archive->aged(archive->savedAt + step, 64, 1); aged && moves(archive->savedAt + step)) {
        for (const auto* group : {&aged->builtIn, &aged->custom}) {
            for (const auto& [key, series] : group->series) {
                if (series.values.size() > 64) {
                    std::abort();
                }
                if (!series.values.empty() && std::all_of(series.values.begin(), series.values.end(),
                                                          [](float v) { return std::isnan(v); })) {
                    std::abort();
                }
            }
        }
    }
    // The application's own load: only the series it uses, aged by up to a day. Memory stays within a day
    // of samples for each of them, however many series or values the file claims.
    const std::set<std::string> builtIn{"temp", "rpm", "watts", "gpu"};
    const std::set<std::string> custom{"TC0P", "k10000", "k10001"};
    const double gap = size > 1 ? double(data[size - 2]) * 345.0 : 0;
    if (auto aged = archive->narrowed(builtIn, custom).aged(archive->savedAt + gap, dayCapacity, 1);
        aged && moves(archive->savedAt + gap)) {
        const std::size_t bound = (builtIn.size() + custom.size()) * std::size_t(dayCapacity);
        if (valuesIn(*aged) > bound) {
            std::abort();
        }
        if (aged->builtIn.series.size() > builtIn.size() || aged->custom.series.size() > custom.size()) {
            std::abort();
        }
    }
    return 0;
}
