/*
 * Builds the texts of the totals card from the session's figures: four entries in column order,
 * each with a label, a figure, its unit, a note and a comparison, and a subtitle with the elapsed
 * time.
 */
#include "Norlo/GUI/History/TotalsRules.h"

#include "NorloCore/Localization.h"

namespace norlo {

std::array<TotalsRules::Entry, 4> TotalsRules::entries(const SessionTotals& totals, TemperatureUnit unit,
                                                       const NumberLocale& locale) {
    auto pair = [](const std::pair<std::string, std::string>& p) { return p; };
    // Figure and unit stay apart because the card draws them in different fonts and rolls a figure
    // only beside an unchanged unit.
    const auto air = pair(totals.airDisplay());
    const auto heat = pair(totals.heatDisplay());
    const auto revs = pair(totals.revsDisplay());
    const auto hot = pair(totals.hotDisplay());
    return {{
        {L("Air moved"), air.first, air.second, L("both blowers, estimated from RPM"),
         Comparison::air(totals.airCubicMeters)},
        {L("Heat carried out"), heat.first, heat.second, L("SoC power the fans took away"),
         Comparison::heat(totals.heatJoules)},
        {L("Revolutions"), revs.first, revs.second, L("sum of both impellers"),
         Comparison::bladeTravel(totals.revolutions, impellerRadius)},
        {L("Time above %@", {formatTemperature(unit, SessionTotals::hotTemp, 0, locale)}), hot.first,
         hot.second, L("peak %@", {formatTemperature(unit, totals.peakTemp, 1, locale)}),
         Comparison::hotShare(totals.hotSeconds, totals.seconds, unit)},
    }};
}

std::string TotalsRules::subtitle(const SessionTotals& totals) {
    return L("since Norlo launched \u00B7 %@", {totals.elapsedDisplay()});
}

} // namespace norlo
