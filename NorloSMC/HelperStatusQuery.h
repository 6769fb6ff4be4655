#pragma once
// Finding out the installed helper's status: installed files, its answers, and this application's build.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "NorloSMC/ControlAvailability.h"
#include "NorloSMC/HelperLayout.h"

namespace norlo {

// The two questions the status asks the daemon (the helper client answers them).
struct HelperQuestions {
    std::function<std::optional<int64_t>()> handshake;
    std::function<std::optional<std::string>()> reportedBuild;
};

struct HelperStatusQuery {
    // notInstalled without both files (the daemon is not asked); otherwise both questions, always in this
    // order, and the fingerprint of appBinary (absent path or unreadable file: build unknown).
    static HelperStatus
    status(const HelperLayout& layout, const std::optional<std::string>& appBinary,
           const HelperQuestions& questions,
           const std::function<std::optional<std::string>(const std::string&)>& fingerprint);
};

} // namespace norlo
