/*
 * Chooses the wording shown beside settings from the state passed in. The functions keep no state
 * and touch no widget, so they can be called in any order and the same arguments pick the same
 * text. The helper's note, badge and action title switch over one status, so a new status needs a
 * case in all three.
 */
#include "Norlo/GUI/Settings/SettingsTexts.h"

#include "NorloCore/Localization.h"
#include "NorloCore/SafetyRule.h"

namespace norlo {

// One visible place is enough for the ordinary note; the warning needs all three flags false.
std::string SettingsTexts::menuBarNote(bool showDock, bool showMenuBar, bool notchWidget) {
    if (showDock || showMenuBar || notchWidget) {
        return L("Where the icon lives when the notch band is off.");
    }
    return L("Norlo is running with nothing on screen. Open it again from your application launcher to bring "
             "the panel back.");
}

std::string SettingsTexts::placeNote(bool notchWidget) {
    return notchWidget ? L("The band wraps the notch, a stat on each shoulder.")
                       : L("An item in the tray, like any other.");
}

// Zero and one visible item share the hint, since neither leaves anything to arrange.
std::string SettingsTexts::orderNote(std::size_t visibleCount) {
    return visibleCount >= 2 ? L("Left to right, as they appear.") : L("Show more than one to arrange them.");
}

std::string SettingsTexts::helperNote(HelperStatus status, bool simulated) {
    switch (status) {
    case HelperStatus::notInstalled:
        // Simulation changes the wording for this status only; the other three read the same with
        // or without it.
        if (simulated) {
            return L("Not installed, and not needed here: the fans are simulated and obey every command.");
        }
        return L("Not installed. Norlo can monitor everything, but commanding a fan is refused.");
    case HelperStatus::silent:
        return L("Installed but not answering \xE2\x80\x94 fan control is off until it is reinstalled.");
    case HelperStatus::stale:
        return L("Answering, but it was installed by a different build of Norlo. Update it.");
    case HelperStatus::current:
        return L("Installed, answering, and this build. Fan control survives quitting Norlo and rebooting.");
    }
    return {};
}

// An empty optional means no badge at all, which differs from a badge with empty text. A missing
// helper under simulation gets none, matching helperNeedsAttention().
std::optional<std::string> SettingsTexts::helperBadge(HelperStatus status, bool simulated) {
    switch (status) {
    case HelperStatus::notInstalled:
        if (simulated) {
            return std::nullopt;
        }
        return L("SET UP");
    case HelperStatus::silent:
        return L("NOT ANSWERING");
    case HelperStatus::stale:
        return L("OUT OF DATE");
    case HelperStatus::current:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string SettingsTexts::helperActionTitle(HelperStatus status) {
    // The installer's own titles ("Install the helper") shortened for a button beside the row's title,
    // each a text of its own so that every language can shorten it in its own way.
    switch (status) {
    case HelperStatus::notInstalled:
        return L("Install\xE2\x80\xA6");
    case HelperStatus::stale:
        return L("Update\xE2\x80\xA6");
    case HelperStatus::silent:
    case HelperStatus::current:
        return L("Reinstall\xE2\x80\xA6");
    }
    return {};
}

// The values fill the %@ marks in list order, cutoff first and backstop second, so a reworded
// sentence must keep that order.
std::string SettingsTexts::safetyNote(TemperatureUnit unit) {
    return L("Hands every fan back to the system above %@, whatever the curve says. %@ is a hard backstop no "
             "setting can turn off.",
             {formatTemperature(unit, SafetyRule::cutoffTemp, 0),
              formatTemperature(unit, SafetyRule::backstopTemp, 0)});
}

} // namespace norlo
