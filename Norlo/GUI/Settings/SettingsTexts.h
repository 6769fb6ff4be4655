#pragma once
// The settings screen's texts that depend on the state they describe: the notes that follow the
// settings, the privileged helper's note, badge and button titles, and the safety cutoff's sentence.

#include <optional>
#include <string>

#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/ControlAvailability.h"

namespace norlo {

struct SettingsTexts {
    // "Show in the tray": where the icon lives, or the warning that nothing is on screen any more.
    static std::string menuBarNote(bool showDock, bool showMenuBar, bool notchWidget);
    // "Where it lives", by the chosen place.
    static std::string placeNote(bool notchWidget);
    // The menu-bar "Order" row, by how many chips it shows.
    static std::string orderNote(std::size_t visibleCount);

    // The helper row's sentence, its badge (none once the helper is current) and the two buttons.
    // `simulated`: the fans are a simulation's, which obeys every command without the helper; a helper
    // that is not installed is then nothing to act on.
    static std::string helperNote(HelperStatus status, bool simulated = false);
    static std::optional<std::string> helperBadge(HelperStatus status, bool simulated = false);
    static bool helperNeedsAttention(HelperStatus status, bool simulated = false) {
        return status != HelperStatus::current && !(simulated && status == HelperStatus::notInstalled);
    }
    // The installer's action title without " the helper", with an ellipsis: "Install…", "Update…".
    static std::string helperActionTitle(HelperStatus status);
    static bool offersRemove(HelperStatus status) { return status != HelperStatus::notInstalled; }

    // The safety cutoff's note with the two limits in the chosen unit, whole degrees.
    static std::string safetyNote(TemperatureUnit unit);
};

} // namespace norlo
