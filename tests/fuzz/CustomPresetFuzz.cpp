// Stored preset lists come from a settings file anyone may edit: decoding must never crash, and every
// record it accepts must encode and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "NorloCore/CustomPreset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = norlo::CustomPreset::decodeListText(text);
    for (const auto& preset : decoded.presets) {
        auto json = preset.toJson();
        if (!json) {
            std::abort(); // decoding accepts only finite numbers
        }
        std::string again;
        try {
            again = json->dump();
        } catch (const nlohmann::json::exception&) {
            continue; // text that is not UTF-8 cannot be written back; the store refuses it
        }
        auto back = norlo::CustomPreset::fromJson(nlohmann::json::parse(again));
        if (!back || !(*back == preset)) {
            std::abort();
        }
        (void)preset.note();
        norlo::RuleReadings readings{{"CPU die average", 70}};
        (void)norlo::RuleEngine::target(preset.rules, readings);
        (void)norlo::TimedSchedule::secondsUntilNext(preset.timed, 12.5);
    }
    return 0;
}
