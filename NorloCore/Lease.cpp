/*
 * Turns lease kinds into text and back; parseLeaseKind() compares toString() of each kind in
 * allLeaseKinds(), so a new kind must be added to both or it cannot be parsed.
 */
#include "NorloCore/Lease.h"

namespace norlo {

std::string_view toString(LeaseKind kind) {
    switch (kind) {
    case LeaseKind::boost:
        return "boost";
    case LeaseKind::speed:
        return "speed";
    case LeaseKind::preset:
        return "preset";
    }
    return "boost";
}

std::optional<LeaseKind> parseLeaseKind(std::string_view raw) {
    for (LeaseKind kind : allLeaseKinds()) {
        if (toString(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::vector<LeaseKind> allLeaseKinds() {
    return {LeaseKind::boost, LeaseKind::speed, LeaseKind::preset};
}

} // namespace norlo
