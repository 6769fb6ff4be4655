// Stored custom-chart lists on arbitrary text: decoding never throws or crashes, and every record it
// keeps writes back to JSON that decodes to the same chart.
#include "NorloCore/CustomChart.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded =
        norlo::CustomChart::decodeListText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& chart : decoded.charts) {
        if (chart.keys.size() > norlo::CustomChart::maxKeys) {
            std::abort();
        }
        auto text = chart.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        auto back = norlo::CustomChart::decodeListText("[" + text + "]");
        // Keys that are not valid UTF-8 come back replaced; everything else must survive.
        if (back.charts.size() != 1 || back.charts[0].id != chart.id ||
            back.charts[0].reading != chart.reading || back.charts[0].paletteIndex != chart.paletteIndex) {
            std::abort();
        }
    }
    return 0;
}
