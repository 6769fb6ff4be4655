#pragma once
// What the control-status band and the helper sheet say for each state of fan control and of the helper.

#include <optional>
#include <string>
#include <string_view>

#include "NorloSMC/ControlAvailability.h"
#include "NorloSMC/HelperLayout.h"

namespace norlo {

struct ControlBandText {
    std::string sentence;
    std::string action;
    bool operator==(const ControlBandText&) const = default;
};

struct EnableSheetText {
    std::string headline;
    std::string installTitle;
    std::string_view installSymbol;
    bool showsRemove = false;
    std::string removeTitle;
    std::string_view removeSymbol;
    std::string paragraph;
    std::string note;
    std::string closeTitle;
    bool operator==(const EnableSheetText&) const = default;
};

struct ControlStatusRules {
    static ControlBandText band(ControlAvailability availability);
    // busy: an install or removal runs, so both buttons show their progress.
    static EnableSheetText sheet(HelperStatus status, bool busy,
                                 const HelperLayout& layout = HelperLayout::standard());
    // The command of the do-it-yourself fallback: the remove command while the helper is current, except
    // after a failed install, which always offers the install command.
    static std::string command(HelperStatus status, bool installFailed,
                               const std::optional<std::string>& executable);
    static std::string logLine(const HelperLayout& layout = HelperLayout::standard());
};

} // namespace norlo
