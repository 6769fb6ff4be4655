#pragma once
// Whether fan commands can be carried out, and the installed helper as the application sees it.

#include <optional>
#include <string>
#include <string_view>

namespace norlo {

enum class HelperStatus { notInstalled, silent, stale, current };
enum class ControlAvailability { available, needsHelper, helperSilent, helperStale, refused };

std::string_view toString(HelperStatus status);
std::string_view toString(ControlAvailability availability);

inline bool canControl(HelperStatus status) {
    return status == HelperStatus::current;
}
inline bool canControl(ControlAvailability availability) {
    return availability == ControlAvailability::available;
}

// First rule that applies: files missing, no handshake, version 1 with a matching (or unknown) app build,
// else stale.
HelperStatus evaluateHelperStatus(bool filesPresent, std::optional<int> handshake,
                                  const std::optional<std::string>& helperBuild,
                                  const std::optional<std::string>& appBuild);

// Simulation first, then root (which needs no helper), then the helper's status.
ControlAvailability evaluateControlAvailability(HelperStatus status, bool isRoot, bool isSimulated,
                                                bool lastWriteRefused);

} // namespace norlo
