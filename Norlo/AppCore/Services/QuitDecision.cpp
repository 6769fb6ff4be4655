/*
 * Decides from plain flags whether quitting needs a question and words the alerts; it keeps no
 * state. The result of commanding() is meant to feed mustAsk() and explanation().
 */
#include "Norlo/AppCore/Services/QuitDecision.h"

#include "NorloCore/Localization.h"

namespace norlo {

bool QuitDecision::commanding(bool hasAppliedMode, bool appliedIsAuto, bool boostActive) {
    // Auto applied with a boost running still counts as commanding; Auto alone, or no mode at all,
    // does not.
    return (hasAppliedMode && !appliedIsAuto) || boostActive;
}

bool QuitDecision::mustAsk(bool helperInstalled, bool commanding, bool terminatingForLogout) {
    if (!helperInstalled && !commanding) {
        return false;
    }
    return !terminatingForLogout;
}

std::string QuitDecision::explanation(bool helperInstalled, bool commanding) {
    // The sentences are chosen independently, so an installed helper with idle fans still gets its
    // own warning.
    std::string first = commanding ? L("The fans keep the speeds Norlo is holding.")
                                   : L("The system is already in charge of the fans.");
    std::string second =
        helperInstalled
            ? L("The privileged helper keeps running as a background service \xE2\x80\x94 that is what makes "
                "control "
                "survive a quit and a restart.\n\nRemoving the helper hands every fan back to the system and "
                "takes "
                "the service off this Mac. It asks for your password, and reinstalling later is one click in "
                "Settings.")
            : L("Nothing else is left running.");
    return first + " " + second;
}

// Pass true only when nothing holds the fans, as the text states it for a fact.
std::string QuitDecision::afterFailedRemoval(bool fansOnAuto) {
    return fansOnAuto ? L("Norlo is still running, and the fans are back on the system.")
                      : L("Norlo is still running, and the fans may still be held at their last speeds.");
}

} // namespace norlo
