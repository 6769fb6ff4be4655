#pragma once
// What the sidebar shows: its rows, their symbols, the machine label, the version and the appearance cycle.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/SettingsTypes.h"

namespace norlo {

struct SidebarRules {
    // Every screen in declaration order; the fan screens only when there are fans.
    static std::vector<SheetModel::WindowScreen> destinations(bool hasFans);
    static std::string_view symbol(SheetModel::WindowScreen screen);
    // "Simulated machine" on the simulated service, else the short name from the processor brand and the
    // model identifier (each absent when the system cannot tell).
    static std::string machineLabel(bool simulated, const std::optional<std::string>& brand,
                                    const std::optional<std::string>& model);
    // The machine label of this computer, read afresh.
    static std::string machineLabel(const FanService& service);
    // "v" and the version, or "dev" without one.
    static std::string version(const std::string& bundleVersion);
    static std::string version();
    // Where a key takes the selection from row `from`: one row up or down, stopping at either end, or to
    // the first or last row. None when there is nowhere to go (no rows, or `from` is not among them).
    enum class RowStep { previous, next, first, last };
    static std::optional<SheetModel::WindowScreen> stepRow(const std::vector<SheetModel::WindowScreen>& rows,
                                                           SheetModel::WindowScreen from, RowStep step);
    // system → dark → light → system.
    static Appearance nextAppearance(Appearance current);
};

} // namespace norlo
