/*
 * Chooses the words and symbol names for the band and the helper sheet. The band goes by the
 * availability, while the sheet and the terminal command go by the helper's status. No state is
 * kept between calls, so a caller asks again when the status or the busy flag changes.
 */
#include "Norlo/GUI/Kit/ControlStatusRules.h"

#include "Norlo/AppCore/Services/HelperInstaller.h"
#include "NorloCore/Localization.h"

namespace norlo {

// There is no default case, so a compiler can warn when a new availability lacks its text. A value
// outside the list falls through to an empty sentence and action, and the band hides its button
// for an empty action.
ControlBandText ControlStatusRules::band(ControlAvailability availability) {
    switch (availability) {
    case ControlAvailability::available:
        return {L("Fan control is on."), L("Details\xE2\x80\xA6")};
    case ControlAvailability::needsHelper:
        return {L("Fan control needs a one-time helper. Norlo can monitor everything until then."),
                L("Set up\xE2\x80\xA6")};
    case ControlAvailability::helperSilent:
        return {L("The helper is installed but not answering, so fan control is off."),
                L("Reinstall\xE2\x80\xA6")};
    case ControlAvailability::helperStale:
        return {L("The helper was installed by a different build of Norlo."), L("Update\xE2\x80\xA6")};
    case ControlAvailability::refused:
        return {L("The Mac refused the last fan command."), L("Details\xE2\x80\xA6")};
    }
    return {};
}

// The status alone decides the headline, paragraph, note and closing title, while busy replaces
// the titles and symbols of both buttons. A busy first install therefore keeps the headline "Turn
// on fan control" but shows an hourglass on its install button.
EnableSheetText ControlStatusRules::sheet(HelperStatus status, bool busy, const HelperLayout& layout) {
    EnableSheetText t;
    switch (status) {
    case HelperStatus::notInstalled:
        t.headline = L("Turn on fan control");
        break;
    case HelperStatus::silent:
        t.headline = L("The helper is not answering");
        break;
    case HelperStatus::stale:
        t.headline = L("The helper is from another build");
        break;
    case HelperStatus::current:
        t.headline = L("Fan control is on");
        break;
    }
    t.installTitle = busy ? L("Installing\xE2\x80\xA6") : HelperInstaller::actionTitle(status);
    // Every status but notInstalled means a helper is already there, so installing again is drawn
    // as a renewal and not as an unlocking.
    t.installSymbol =
        busy ? "hourglass" : (status == HelperStatus::notInstalled ? "lock.open" : "arrow.clockwise");
    // A silent or stale helper can be removed too, not just a working one.
    t.showsRemove = status != HelperStatus::notInstalled;
    t.removeTitle = busy ? L("Removing\xE2\x80\xA6") : L("Remove the helper");
    t.removeSymbol = busy ? "hourglass" : "trash";
    t.paragraph = HelperInstaller::explanation(status);
    // Before the install the note names the directory that will receive the program; afterwards it
    // names the helper's own path.
    if (status == HelperStatus::notInstalled) {
        t.note =
            L("The system asks for your password once. Norlo copies a small program into %@ and lets "
              "systemd keep it running as root. It has no window and no network: it accepts a fan speed, or "
              "\xE2\x80\x9Cgive this fan back to the system\xE2\x80\x9D, on a socket only your account can "
              "open \xE2\x80\x94 and clamps every speed to what the fan itself reports as safe.",
              {layout.helperDir});
    } else {
        t.note =
            L("The helper is %@. Reinstalling replaces it with this build; removing it hands the fans back "
              "to the system immediately.",
              {layout.helperPath});
    }
    // Only a current helper leaves nothing to put off, so every other status closes with "Not
    // now".
    t.closeTitle = status == HelperStatus::current ? L("Done") : L("Not now");
    return t;
}

std::string ControlStatusRules::command(HelperStatus status, bool installFailed,
                                        const std::optional<std::string>& executable) {
    // The removal command is offered only for a current helper with no failed install. After a
    // failure even a current helper gets the other command, as do silent, stale and notInstalled.
    if (status == HelperStatus::current && !installFailed) {
        return HelperInstaller::removeCommand(executable);
    }
    return HelperInstaller::terminalCommand(executable);
}

std::string ControlStatusRules::logLine(const HelperLayout& layout) {
    return L("Log: %@", {layout.logPath});
}

} // namespace norlo
