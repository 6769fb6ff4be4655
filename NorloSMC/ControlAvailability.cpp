/*
 * Turns what is known about the helper into a status, and that status, together with how the
 * process runs, into whether fan commands can be carried out. The two evaluators keep no state and
 * are meant to run one after the other, the result of the first being an argument of the second.
 * Both return at the first test that applies, so the order of the tests is their precedence.
 */
#include "NorloSMC/ControlAvailability.h"

namespace norlo {

std::string_view toString(HelperStatus status) {
    switch (status) {
    case HelperStatus::notInstalled:
        return "notInstalled";
    case HelperStatus::silent:
        return "silent";
    case HelperStatus::stale:
        return "stale";
    case HelperStatus::current:
        return "current";
    }
    // Reached only for a value outside the enumeration; the fallback is one that canControl
    // rejects.
    return "notInstalled";
}

std::string_view toString(ControlAvailability availability) {
    switch (availability) {
    case ControlAvailability::available:
        return "available";
    case ControlAvailability::needsHelper:
        return "needsHelper";
    case ControlAvailability::helperSilent:
        return "helperSilent";
    case ControlAvailability::helperStale:
        return "helperStale";
    case ControlAvailability::refused:
        return "refused";
    }
    return "refused";
}

HelperStatus evaluateHelperStatus(bool filesPresent, std::optional<int> handshake,
                                  const std::optional<std::string>& helperBuild,
                                  const std::optional<std::string>& appBuild) {
    if (!filesPresent) {
        return HelperStatus::notInstalled;
    }
    if (!handshake) {
        return HelperStatus::silent;
    }
    // An unknown app build accepts any helper build, but a known one needs an equal helper build:
    // app "12" with an absent helper build is stale. A handshake other than 1, higher numbers
    // included, is stale too.
    if (*handshake == 1 && (!appBuild || (helperBuild && *helperBuild == *appBuild))) {
        return HelperStatus::current;
    }
    return HelperStatus::stale;
}

ControlAvailability evaluateControlAvailability(HelperStatus status, bool isRoot, bool isSimulated,
                                                bool lastWriteRefused) {
    // Comes before the refusal tests, so a refused write does not make a simulated run
    // unavailable.
    if (isSimulated) {
        return ControlAvailability::available;
    }
    if (isRoot) {
        return lastWriteRefused ? ControlAvailability::refused : ControlAvailability::available;
    }
    switch (status) {
    case HelperStatus::notInstalled:
        return ControlAvailability::needsHelper;
    case HelperStatus::silent:
        return ControlAvailability::helperSilent;
    case HelperStatus::stale:
        return ControlAvailability::helperStale;
    case HelperStatus::current:
        // With a silent or stale helper an earlier refusal is not reported: the helper's own state
        // is the answer.
        return lastWriteRefused ? ControlAvailability::refused : ControlAvailability::available;
    }
    return ControlAvailability::refused;
}

} // namespace norlo
