/*
 * Pure rules with no state of their own: every answer is computed from the arguments or read from
 * the system at the call. The row list that destinations builds is the kind of list stepRow walks,
 * so a caller should pass the list it currently shows. The label, version and appearance rules
 * stand apart from the rows and from each other.
 */
#include "Norlo/GUI/Window/SidebarRules.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "Norlo/Launch/AppVersion.h"
#include "NorloCore/Localization.h"
#include "NorloCore/MachineName.h"
#include "NorloSMC/SystemInfo.h"

namespace norlo {

std::vector<SheetModel::WindowScreen> SidebarRules::destinations(bool hasFans) {
    std::vector<SheetModel::WindowScreen> out;
    for (auto s : allWindowScreens()) {
        // Without fans both screens drop out together and the rest keep their order.
        if (!hasFans && (s == SheetModel::WindowScreen::fans || s == SheetModel::WindowScreen::presets)) {
            continue;
        }
        out.push_back(s);
    }
    return out;
}

std::optional<SheetModel::WindowScreen>
SidebarRules::stepRow(const std::vector<SheetModel::WindowScreen>& rows, SheetModel::WindowScreen from,
                      RowStep step) {
    if (rows.empty()) {
        return std::nullopt;
    }
    // First and last are settled before the search, so they work even when `from` is no longer
    // among the rows.
    if (step == RowStep::first) {
        return rows.front();
    }
    if (step == RowStep::last) {
        return rows.back();
    }
    auto at = std::find(rows.begin(), rows.end(), from);
    if (at == rows.end()) {
        return std::nullopt;
    }
    // An end row returns itself, which keeps "stay here" distinct from the empty result and never
    // steps an iterator outside the list.
    if (step == RowStep::previous) {
        return at == rows.begin() ? *at : *std::prev(at);
    }
    return std::next(at) == rows.end() ? *at : *std::next(at);
}

std::string_view SidebarRules::symbol(SheetModel::WindowScreen screen) {
    switch (screen) {
    case SheetModel::WindowScreen::overview:
        return "macbook";
    case SheetModel::WindowScreen::fans:
        return "fan";
    case SheetModel::WindowScreen::presets:
        return "slider.horizontal.3";
    case SheetModel::WindowScreen::sensors:
        return "thermometer.medium";
    case SheetModel::WindowScreen::history:
        return "chart.xyaxis.line";
    case SheetModel::WindowScreen::settings:
        return "gearshape";
    }
    // Reached only by a value outside the cases above.
    return "questionmark";
}

std::string SidebarRules::machineLabel(bool simulated, const std::optional<std::string>& brand,
                                       const std::optional<std::string>& model) {
    if (simulated) {
        return L("Simulated machine");
    }
    return MachineName::shortName(brand, model);
}

std::string SidebarRules::machineLabel(const FanService& service) {
    // Checked first, so a simulated service never shows the real computer's name.
    if (service.isSimulated()) {
        return machineLabel(true, std::nullopt, std::nullopt);
    }
    // A Mac running Linux: its processor names a chip many machines share, while the product name the
    // firmware gives names this one.
    if (auto model = SystemInfo::model()) {
        return *model;
    }
    // The model is known to be absent here, so only the processor brand is passed.
    return machineLabel(false, SystemInfo::cpuBrand(), std::nullopt);
}

std::string SidebarRules::version(const std::string& bundleVersion) {
    return AppVersion::shortFrom(bundleVersion);
}

std::string SidebarRules::version() {
    return AppVersion::shortVersion();
}

Appearance SidebarRules::nextAppearance(Appearance current) {
    static constexpr std::array<Appearance, 3> cycle = {Appearance::system, Appearance::dark,
                                                        Appearance::light};
    // A value missing from the cycle counts as index 0 and leads to dark. Light is index 2, and (2
    // + 1) % 3 wraps to system.
    std::size_t i = 0;
    for (std::size_t k = 0; k < cycle.size(); ++k) {
        if (cycle[k] == current) {
            i = k;
        }
    }
    return cycle[(i + 1) % cycle.size()];
}

} // namespace norlo
