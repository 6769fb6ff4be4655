/*
 * Turns fan-control availability, the machine's identity and a failure text into plain values for
 * the welcome screen, keeping no state.
 */
#include "Norlo/GUI/Settings/WelcomeRules.h"

#include "NorloCore/Localization.h"
#include "NorloCore/MachineName.h"

namespace norlo {

WelcomeRules::Control WelcomeRules::control(ControlAvailability availability, bool busy) {
    Control c;
    // `busy` plays no part here: the defaults of `Control` leave the button enabled and not
    // installing, with no note.
    if (availability == ControlAvailability::available) {
        c.heading = L("Fan control is ready");
        c.sentence = L("Fan control is on.");
        c.primaryTitle = L("Get started");
        return c;
    }
    c.heading = L("Fan control needs one prompt");
    c.sentence = L("Fan control needs a one-time helper. Norlo can monitor everything until then.");
    c.note = L("One administrator prompt, once. No window, no network.");
    c.primaryTitle = busy ? L("Waiting for the system\u2026") : L("Set up fan control\u2026");
    c.primaryInstalls = true;
    c.primaryEnabled = !busy;
    c.showsNotNow = true;
    return c;
}

std::string WelcomeRules::machineLabel(bool simulated,
                                       const std::function<std::optional<std::string>()>& cpuBrand,
                                       const std::function<std::optional<std::string>()>& model) {
    // Neither callback is called in this branch, so simulated runs read nothing from the system.
    if (simulated) {
        return L("Simulated machine");
    }
    return MachineName::shortName(cpuBrand(), model());
}

WelcomeRules::FailureParts WelcomeRules::failureParts(const std::string& failure,
                                                      const std::string& rootCommand) {
    const std::string tail = "\n" + rootCommand;
    // With command "sudo x", "Failed.\nsudo x" has 14 characters and the tail 7, leaving "Failed."
    // as text. The `<=` keeps a failure that is nothing but the tail whole, so the text never ends
    // up empty through the split.
    if (rootCommand.empty() || failure.size() <= tail.size() || !failure.ends_with(tail)) {
        return {failure, std::nullopt};
    }
    return {failure.substr(0, failure.size() - tail.size()), rootCommand};
}

} // namespace norlo
