#pragma once
// Why an installed helper does not answer: what systemd says of its service, and the tail of its log.

#include <optional>
#include <string>
#include <variant>

#include "NorloSMC/HelperLayout.h"

namespace norlo {

struct HelperExitReason {
    struct Other {
        std::string text;
        bool operator==(const Other&) const = default;
    };
    struct NotLoaded {
        bool operator==(const NotLoaded&) const = default;
    };
    struct SignatureRejected {
        bool operator==(const SignatureRejected&) const = default;
    };
    struct Healthy {
        bool operator==(const Healthy&) const = default;
    };
    using Kind = std::variant<Other, NotLoaded, SignatureRejected, Healthy>;
    Kind kind = Healthy{};

    bool operator==(const HelperExitReason&) const = default;

    // systemd's exit status when it could not execute the service's binary.
    static constexpr int execFailureStatus = 203;

    // From the "Key=Value" lines of `systemctl show` for the helper's service.
    static HelperExitReason parse(const std::string& showOutput);
    // The value of the first line "key = value" (white space around both trimmed); absent when that value
    // is empty or no line matches.
    static std::optional<std::string> value(const std::string& key, const std::string& text);

    // Runs `systemctl show` for the service; healthy when it cannot be started.
    static HelperExitReason query(const HelperLayout& layout = HelperLayout::standard());
};

struct HelperDiagnosis {
    // The localised reason after two line feeds, or "" when there is nothing to report.
    static std::string reasonLine(const HelperExitReason& reason);
    // The last `lines` entries of the log, runs of equal lines collapsed to "line  ×N"; absent when
    // unreadable or empty.
    static std::optional<std::string> logTail(const std::string& logText, int lines);
    static std::optional<std::string> logTailOfFile(const std::string& path, int lines);
};

} // namespace norlo
