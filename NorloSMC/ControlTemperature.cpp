#include "NorloSMC/ControlTemperature.h"

#include "NorloCore/SensorGroup.h"

namespace norlo {

ControlTemperature::Choice ControlTemperature::choose(const std::vector<SensorSpec>& catalogue) {
    Choice choice;
    std::vector<SensorSpec> primaries;
    for (const auto& spec : catalogue) {
        if (spec.key == hottestCoreKey) {
            choice.hottestCore = spec;
            continue;
        }
        if (!spec.isPrimary)
            continue;
        primaries.push_back(spec);
        if (SensorGroups::of(spec.key, spec.name) == SensorGroup::cpu)
            choice.standIns.push_back(spec);
    }
    if (choice.standIns.empty()) {
        choice.standIns = std::move(primaries);
        choice.fromAnySensor = true;
    }
    return choice;
}

std::optional<ControlTemperature::Reading> ControlTemperature::read(const Choice& choice,
                                                                    const Value& value) {
    if (choice.hottestCore)
        if (auto v = value(choice.hottestCore->key))
            return Reading{*v, choice.hottestCore->key, choice.hottestCore->name};
    std::optional<Reading> hottest;
    for (const auto& spec : choice.standIns) {
        auto v = value(spec.key);
        // The strict comparison keeps the earlier sensor on a tie: 61, 64, 64 gives the second.
        if (v && (!hottest || *v > hottest->celsius))
            hottest = Reading{*v, spec.key, spec.name};
    }
    return hottest;
}

} // namespace norlo
