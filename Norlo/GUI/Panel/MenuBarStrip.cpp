/*
 * Turns the settings and the sheet model into the plain values the strip is drawn from.
 * MenuBarStripContent::of() orders the shown stats, then adds one text for each, so texts[i]
 * belongs to stats[i]; text() relies on that pairing. The results are meant to be compared with
 * ==, so values are kept from differing without need.
 */
#include "Norlo/GUI/Panel/MenuBarStrip.h"

#include <algorithm>
#include <cmath>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/PanelPlacementRules.h"

namespace norlo {

std::vector<NotchStat> orderedMenuBarStats(const std::vector<NotchStat>& order,
                                           const std::set<NotchStat>& shown) {
    std::vector<NotchStat> out;
    for (NotchStat s : order) {
        // A stat repeated in the saved order keeps its first place: rail, rail, with rail and icon
        // shown, gives rail, icon.
        if (shown.count(s) && std::find(out.begin(), out.end(), s) == out.end()) {
            out.push_back(s);
        }
    }
    for (NotchStat s : NotchStats::allCases) {
        if (shown.count(s) && std::find(out.begin(), out.end(), s) == out.end()) {
            out.push_back(s);
        }
    }
    return out;
}

double ThermalRail::fraction(double celsius) {
    // std::clamp would let NaN through, and a content holding NaN never equals itself, so it would
    // look changed at every comparison.
    if (std::isnan(celsius)) {
        return 0;
    }
    // For example, 65 °C gives (65 - 30) / 70 = 0.5.
    return std::clamp((celsius - emptyAt) / (fullAt - emptyAt), 0.0, 1.0);
}

std::string menuBarFanText(const SheetModel& model, int index) {
    if (model.isFanFailed(index)) {
        return "\xE2\x80\x94";
    }
    const auto& rpms = model.fanDisplayRpms();
    return formatRPM(index < int(rpms.size()) ? rpms[size_t(index)] : model.autoRpm());
}

std::string MenuBarStripContent::text(NotchStat stat) const {
    for (size_t i = 0; i < stats.size(); ++i) {
        if (stats[i] == stat) {
            return texts[i];
        }
    }
    return {};
}

bool MenuBarStripContent::shows(NotchStat stat) const {
    return std::find(stats.begin(), stats.end(), stat) != stats.end();
}

// The rail fraction is rounded to steps of 1/148, about 0.47 °C each: 65 °C falls on step 74, and
// 65.2 °C comes to 74.4 and rounds to the same step, so the two contents stay equal if their texts
// do.
MenuBarStripContent MenuBarStripContent::of(const SheetModel& model, const AppSettings& settings) {
    MenuBarStripContent c;
    c.stats = orderedMenuBarStats(settings.menuBarOrder(), settings.menuBarStats());
    for (NotchStat s : c.stats) {
        switch (s) {
        case NotchStat::temperature:
            c.texts.push_back(formatTemperature(settings.temperatureUnit(), model.displayTemp(), 0));
            break;
        case NotchStat::fan0:
            c.texts.push_back(menuBarFanText(model, 0));
            break;
        case NotchStat::fan1:
            c.texts.push_back(menuBarFanText(model, 1));
            break;
        case NotchStat::icon:
        case NotchStat::rail:
            // The empty entry keeps texts in step with stats; without it, later readings would be
            // looked up under the wrong stat.
            c.texts.emplace_back();
            break;
        }
    }
    // Only the rail's knob moves with the temperature; without a rail the fraction stays out of the
    // comparison so a new reading does not redraw an unchanged image.
    // The knob moves in steps of half a point, the finest a 2x image shows.
    c.railFraction = c.shows(NotchStat::rail)
                         ? std::round(ThermalRail::fraction(model.displayTemp()) * ThermalRail::width * 2) /
                               (ThermalRail::width * 2)
                         : 0;
    c.colorfulIcon = settings.iconStyle() == MenuBarIconStyle::colorful;
    c.colorfulRail = settings.railTint() == RailTint::colorful;
    c.markStyle = settings.markStyle();
    // Has to come after the stats and both colour flags are set, since it is worked out from them.
    c.usesTemplate = MenuBarTinting::usesTemplate(c.stats, c.colorfulIcon, c.colorfulRail);
    return c;
}

} // namespace norlo
