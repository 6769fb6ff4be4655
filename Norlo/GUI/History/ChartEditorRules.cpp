/*
 * Derives the custom chart editor's texts, button state and preview figures from the draft and the
 * readings passed in. It keeps no state, so the results have to be asked for again after the draft
 * or readings change. Names, temperatures and unit conversion come from ChartSpecs, and the
 * preview figure from aggregate.
 */
#include "Norlo/GUI/History/ChartEditorRules.h"

#include "Norlo/GUI/History/ChartSpec.h"
#include "NorloCore/Localization.h"

namespace norlo {

std::string ChartEditorRules::unnamedPlaceholder(const CustomChart& draft,
                                                 const std::vector<SensorReading>& readings) {
    if (draft.keys.empty()) {
        return L("Name this chart");
    }
    return draft.title(ChartSpecs::sensorNames(readings));
}

std::string ChartEditorRules::caption(const CustomChart& draft, const std::vector<SensorReading>& readings) {
    if (auto reduction = draft.reduction()) {
        return *reduction;
    }
    return unnamedPlaceholder(draft, readings);
}

double ChartEditorRules::previewValue(const CustomChart& draft, const std::vector<SensorReading>& readings) {
    const auto temps = ChartSpecs::sensorTemps(readings);
    std::vector<double> values;
    values.reserve(draft.keys.size());
    for (const std::string& key : draft.keys) {
        auto found = temps.find(key);
        // A chosen key without a reading still adds an entry, so values stays as long as the
        // draft's keys.
        values.push_back(found != temps.end() ? found->second : std::nan(""));
    }
    return aggregate(values, draft.reading);
}

std::string ChartEditorRules::sensorsTitle(std::size_t chosen) {
    return L("SENSORS \u00B7 %@ of %@", {std::to_string(chosen), std::to_string(CustomChart::maxKeys)});
}

std::string ChartEditorRules::title(bool isNew) {
    return isNew ? L("New chart") : L("Edit chart");
}

std::string ChartEditorRules::saveTitle(bool isNew) {
    return isNew ? L("Add chart") : L("Save chart");
}

bool ChartEditorRules::saveEnabled(const CustomChart& draft, bool isNew, std::size_t storedCharts) {
    // Editing an existing chart is never blocked by the limit, because atChartLimit is false
    // unless isNew.
    return !draft.keys.empty() && !atChartLimit(isNew, storedCharts);
}

std::string ChartEditorRules::emptyPreviewMessage(const CustomChart& draft) {
    return draft.keys.empty() ? L("Pick a sensor to chart")
                              : L("Collecting \u2014 this chart has no history yet");
}

std::vector<double> ChartEditorRules::displaySeries(std::vector<double> celsius, TemperatureUnit unit) {
    return ChartSpecs::converted(std::move(celsius), unit);
}

} // namespace norlo
