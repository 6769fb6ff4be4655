// The history file reader on arbitrary bytes: it must refuse or accept without reading out of bounds,
// and whatever it accepts must write back to a file it accepts again, unchanged.
#include "NorloCore/HistoryArchive.h"

#include <cstdlib>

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
    // Ageing with a small capacity: any date, any series lengths.
    const double step = size > 0 ? double(data[size - 1] % 80) : 0;
    if (auto aged = archive->aged(archive->savedAt + step, 64, 1)) {
        for (const auto* group : {&aged->builtIn, &aged->custom}) {
            for (const auto& [key, series] : group->series) {
                if (series.values.size() > 64 && step > 0) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
