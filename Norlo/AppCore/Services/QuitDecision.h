#pragma once
// Whether quitting needs a question first, and what the question says.

#include <optional>
#include <string>

namespace norlo {

struct QuitDecision {
    // The fans are held by Norlo: a mode other than Auto is applied, or a boost is running (a boost
    // drives every fan to maximum without changing the applied mode).
    static bool commanding(bool hasAppliedMode, bool appliedIsAuto, bool boostActive);
    // Quit at once unless the helper is installed or the fans are commanded; a logout never asks.
    static bool mustAsk(bool helperInstalled, bool commanding, bool terminatingForLogout);
    // The alert's informative text.
    static std::string explanation(bool helperInstalled, bool commanding);
    // The removal alert's second paragraph: only claim the fans are back on Auto when they are.
    static std::string afterFailedRemoval(bool fansOnAuto);
};

} // namespace norlo
