#pragma once
// Where a second launch finds the running copy, and the one-line message it sends there. Kept apart from
// the listening side so that the launcher can reach a running copy without loading the application.

#include <optional>
#include <string>

namespace norlo {

struct ActivationAddress {
    static constexpr const char* socketName = "norlo-activate.sock";
    static constexpr int maxLine = 4096;
    static constexpr double sendTimeoutSeconds = 2;
    // How long a launch waits for the running copy's answer to a URL; as long as a command line waits.
    static constexpr double answerTimeoutSeconds = 2;

    // Beside the control socket; empty when there is no private folder for it.
    static std::string defaultPath();
    // Sends one line ("activate", "url <text>") to the copy listening at path; false when none answers.
    static bool send(const std::string& path, const std::string& line);

    struct Exchange {
        bool delivered = false;            // a running copy took the line
        std::optional<std::string> answer; // its answer line, without the line feed; absent when none came
    };
    // Sends one line and reads the one line the running copy answers (for "url <text>").
    static Exchange request(const std::string& path, const std::string& line);
};

} // namespace norlo
